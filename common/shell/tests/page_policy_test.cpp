/*
 * Table tests for the page's navigation policy and for choosing the app's data folder from an XDG
 * value, a home folder and the app identifier.
 */
#include "common/shell/app_paths.hpp"
#include "common/shell/page_policy.hpp"

#include <gtest/gtest.h>

using namespace sorn::shell;

TEST(PagePolicy, NavigationStaysOnlyOnTheAppOrigin) {
  // Only the exact host app under the sorn scheme stays; look-alike hosts and a userinfo part
  // before @ are refused. http(s) in any letter case, mailto and tel go to the system; every other
  // scheme and a bare path are refused.
  const std::pair<const char*, Navigation> cases[] = {
      {"sorn://app/index.html", Navigation::stay},
      {"sorn://app/strategy/evo?x=1#top", Navigation::stay},
      {"sorn://app", Navigation::stay},
      {"sorn://app.evil/index.html", Navigation::refuse},
      {"sorn://application/", Navigation::refuse},
      {"sorn://app@evil/", Navigation::refuse},
      {"https://example.com/", Navigation::open_externally},
      {"HTTP://example.com/", Navigation::open_externally},
      {"mailto:a@b.c", Navigation::open_externally},
      {"tel:+123", Navigation::open_externally},
      {"file:///etc/passwd", Navigation::refuse},
      {"javascript:alert(1)", Navigation::refuse},
      {"about:blank", Navigation::refuse},
      {"data:text/html,x", Navigation::refuse},
      {"ftp://host/", Navigation::refuse},
      {"httpx://host/", Navigation::refuse},
      {"/etc/passwd", Navigation::refuse},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(classify_navigation(uri), expected) << uri;
  // The start page must itself pass the app-origin test, or the window could not load it.
  EXPECT_TRUE(is_app_uri(kStartUri));
}

// The XDG value counts only when set, non-empty and absolute; otherwise HOME plus .local/share is
// used.
TEST(AppPaths, DataFolderFromXdgOrHome) {
  EXPECT_EQ(app_data_dir_from("/x/data", "/home/u", "com.sorn.app"), "/x/data/com.sorn.app");
  // A trailing slash on the XDG value is not doubled in the result.
  EXPECT_EQ(app_data_dir_from("/x/data/", "/home/u", "com.sorn-ruvu.app"), "/x/data/com.sorn-ruvu.app");
  EXPECT_EQ(app_data_dir_from(nullptr, "/home/u", "com.sorn.app"), "/home/u/.local/share/com.sorn.app");
  EXPECT_EQ(app_data_dir_from("", "/home/u", "com.sorn.app"), "/home/u/.local/share/com.sorn.app");
  EXPECT_EQ(app_data_dir_from("relative/data", "/home/u", "com.sorn.app"), "/home/u/.local/share/com.sorn.app");
  // With neither value set there is no folder, rather than a relative path.
  EXPECT_EQ(app_data_dir_from(nullptr, nullptr, "com.sorn.app"), std::nullopt);
}
