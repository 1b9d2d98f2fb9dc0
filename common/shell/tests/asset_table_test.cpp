/*
 * Tests AssetTable's mapping from request paths to stored entries, its serving of entry bytes with
 * a content type and its failures, plus content_type_for by extension, all on tables built in
 * memory through SmallAssetTable.
 */
#include "common/shell/asset_table.hpp"
#include "common/shell/content_type.hpp"
#include "common/shell/tests/small_asset_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace sorn::shell;

TEST(AssetTable, RequestPathsResolveByTheFallbackRules) {
  SmallAssetTable files{{"/index.html", "<!doctype html>entry"},
                        {"/css/app.css", "body{}"},
                        {"/a b", "spaced"},
                        {"/about.html", "about page"},
                        {"/docs/index.html", "docs index"}};
  AssetTable table = files.table();
  // Paths with no stored entry fall back to /index.html. Percent escapes are decoded ("%20" to a
  // space), a missing ".html" is added, and a trailing "/" resolves to that folder's index.html.
  // An undecodable escape such as "%zz" also falls back.
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/strategy/type-b", "/index.html"},
      {"/css/app.css", "/css/app.css"},
      {"/css/app.css.br", "/index.html"},  // no stored compressed copies
      {"/a%20b", "/a b"},
      {"/missing/", "/index.html"},
      {"/about", "/about.html"},
      {"/docs/", "/docs/index.html"},
      {"/css/app.css//", "/index.html"},  // only one trailing "/" is dropped
      {"/%zz", "/index.html"},
  };
  for (const auto& [request, key] : cases) EXPECT_EQ(table.resolve(request), std::string(key)) << request;
}

TEST(AssetTable, ServesDecompressedBytesWithTheirTypeAndFailsWithoutAnEntryPage) {
  // A 100000-byte entry checks that large bodies come back byte for byte.
  std::string big(100000, 'x');
  SmallAssetTable files{{"/index.html", "<!doctype html>entry"}, {"/css/app.css", "body{color:red}"}, {"/big.js", big}};
  auto css = files.table().serve("/css/app.css");
  ASSERT_TRUE(css.ok()) << css.error();
  EXPECT_EQ(css->bytes, "body{color:red}");
  EXPECT_EQ(css->content_type, "text/css");
  auto script = files.table().serve("/big.js");
  ASSERT_TRUE(script.ok());
  EXPECT_EQ(script->bytes, big);
  EXPECT_EQ(script->content_type, "text/javascript");

  // Without /index.html an unknown path has nothing to fall back to, so serve fails with "not
  // found".
  SmallAssetTable no_entry{{"/css/app.css", "body{}"}};
  auto missing = no_entry.table().serve("/nothing");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "not found");
}

TEST(AssetTable, DamagedEntryFailsInsteadOfServingGarbage) {
  const std::uint8_t garbage[] = {1, 2, 3, 4};
  // Bytes that are not a valid stored entry must make serve fail.
  const Asset entries[] = {{"/index.html", garbage, sizeof garbage, 10}};
  EXPECT_FALSE(AssetTable(entries).serve("/").ok());
}

TEST(ContentType, ByExtension) {
  // The extension match ignores case (".MJS"), and a dot only in a folder name does not count, so
  // "/dir.v2/file" gets the octet-stream default.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},        {"/assets/index-1a2b.js", "text/javascript"},
      {"/x.MJS", "text/javascript"},       {"/css/app.css", "text/css"},
      {"/a.wasm", "application/wasm"},     {"/favicon.png", "image/png"},
      {"/lib/fa-solid-900.woff2", "font/woff2"}, {"/i.svg", "image/svg+xml"},
      {"/README", "application/octet-stream"},   {"/dir.v2/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}
