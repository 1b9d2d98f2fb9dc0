/*
 * Hosts the embedded front end in a GTK window whose WebKit view loads pages only from the app
 * scheme, served from the context's assets with the content security policy attached. Page calls
 * arrive as JSON strings on the script message handler. Link requests are answered at once, while
 * commands go through the router and their replies are posted back to the main loop to answer the
 * held message. Events travel the other way through WindowEventSink, batched and run as one
 * script. The shared PageLink is the state that posted work consults; its view is cleared on
 * delete, on destroy and in the destructor, so late work finds no page.
 */
#include "common/shell/gtk/window.hpp"

#include "common/async/batch.hpp"
#include "common/core/thread_handover.hpp"
#include "common/json/reader.hpp"
#include "common/json/writer.hpp"
#include "common/log/log.hpp"
#include "common/shell/gtk/page_interface_script.hpp"
#include "common/shell/page_policy.hpp"

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace sorn::shell {

namespace {

constexpr const char* kTarget = "sorn::shell::window";
constexpr const char* kChannel = "sorn";

// Runs `task` on the main loop. From the main thread itself it runs at once.
void post_to_main(std::function<void()> task) {
  // The task is held on the heap so it survives until the main loop runs it; the destroy notify
  // passed last deletes it once the source is done.
  auto* posted = new std::function<void()>(std::move(task));
  sorn::handing_over(posted);
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        sorn::taking_over(data);
        (*static_cast<std::function<void()>*>(data))();
        // The task runs once: G_SOURCE_REMOVE drops the source, which then frees the task through
        // the destroy notify.
        return G_SOURCE_REMOVE;
      },
      posted, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// What posted work may touch of the window; reset when the view goes.
struct PageLink {
  // Set by build; cleared on delete, on destroy and in ~Window.
  WebKitWebView* view = nullptr;

  // True only while a view exists and its current URI is on the app origin; events and calls are
  // dropped while no URI or another page is showing.
  bool showing_app() const {
    const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
    return uri != nullptr && is_app_uri(uri);
  }
};

class WindowEventSink : public EventSink {
 public:
  // State is shared with each posted task, so it outlives the sink; the page link is held weakly,
  // so a sink kept past the window does not keep the view alive.
  explicit WindowEventSink(std::weak_ptr<PageLink> link) : state_(std::make_shared<State>(std::move(link))) {}

  void emit(std::string_view event, std::string payload_json) override {
    // The payload travels as a string and is parsed by the page, so a
    // malformed payload can never become script.
    std::string script = "window.__SORN_EMIT__(";
    sorn::json::append_string(script, event);
    script += ',';
    sorn::json::append_string(script, payload_json);
    script += ");";
    // Events that pile up before the main loop's next turn reach the page
    // in one post and one script run.
    if (!state_->scripts.add(std::move(script))) return;
    post_to_main([state = state_] {
      std::vector<std::string> scripts = state->scripts.take();
      auto page = state->link.lock();
      // take empties the batch before the page check, so events that arrive while no app page is
      // showing are discarded, not kept for a later page.
      if (scripts.empty() || !page || !page->showing_app()) return;
      std::string batch;
      for (const std::string& script : scripts) batch += script;
      // No callback is given, so the script's result and any script error are ignored.
      webkit_web_view_evaluate_javascript(page->view, batch.c_str(), static_cast<gssize>(batch.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    });
  }

 private:
  struct State {
    explicit State(std::weak_ptr<PageLink> page) : link(std::move(page)) {}
    std::weak_ptr<PageLink> link;
    sorn::async::Batch<std::string> scripts;
  };
  std::shared_ptr<State> state_;
};

// A reply holding 3 becomes {"ok":3}; a failure "invalid call" becomes {"error":"invalid call"}.
std::string answer_text(const Reply& reply) {
  std::string text = "{";
  append_reply_members(text, reply);
  text += '}';
  return text;
}

// Answers the held message with the JSON text as a JS string, which the page's interface parses;
// the local reference to the value is released afterwards.
void answer(WebKitScriptMessageReply* reply, JSCContext* js, const std::string& text) {
  JSCValue* value = jsc_value_new_string(js, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// The launch is asynchronous: the URI is copied to the heap for the completion callback, which
// takes ownership, frees it and only logs a failure.
void open_with_system(const std::string& uri) {
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::string> uri(static_cast<std::string*>(data));
        GError* error = nullptr;
        if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
          SORN_LOG_WARN(kTarget, "[Window] cannot open {}: {}", *uri, error != nullptr ? error->message : "");
          g_clear_error(&error);
        }
      },
      new std::string(uri));
}

}  // namespace

struct Window::Impl {
  // Both context and router are references, so they must outlive the window, as the header
  // requires.
  const AppContext& context;
  CommandRouter& router;
  // Shared with the event sink, which holds it only weakly, and with the handlers that check
  // showing_app.
  std::shared_ptr<PageLink> link = std::make_shared<PageLink>();
  std::shared_ptr<EventSink> events = std::make_shared<WindowEventSink>(link);
  std::function<void()> close_handler;
  // Replaceable through set_external_opener; both open_url calls and clicked links go through it.
  std::function<void(const std::string&)> open_external = open_with_system;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* web_context = nullptr;
  WebKitUserContentManager* content = nullptr;
  // Makes the close handler run once even if delete-event fires again.
  bool closing = false;

  Impl(const AppContext& app_context, CommandRouter& command_router)
      : context(app_context), router(command_router) {}

  void build(const std::string& data_dir);
  void serve(WebKitURISchemeRequest* request);
  gboolean on_message(JSCValue* message, WebKitScriptMessageReply* reply);
  gboolean on_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  gboolean on_key(GdkEventKey* key);
  gboolean on_delete();
};

// Answers each request of the app scheme from the context's assets. URIs of any other origin under
// the scheme are refused with permission denied, and a missing asset gets not found.
void Window::Impl::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr || !is_app_uri(uri)) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not the app origin");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A null path is served as the empty path; what that maps to is up to assets.serve.
  auto served = context.assets.serve(path != nullptr ? path : "");
  if (!served) {
    SORN_LOG_DEBUG(kTarget, "[Window] {} answered {}", uri, served.error());
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s", served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The bytes are moved into a heap string that the GBytes frees through the free function when
  // its last reference goes, so the asset is not copied again.
  auto* bytes = new std::string(std::move(served->bytes));
  GBytes* data = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                            [](gpointer held) { delete static_cast<std::string*>(held); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  std::string content_type(served->content_type);
  // The content type is set on the response and again as a header, next to the CSP and nosniff
  // headers that every served page carries.
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", std::string(kContentSecurityPolicy).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The response, stream and bytes references taken here are released; the finished request keeps
  // what it needs.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

// Every branch returns TRUE, telling WebKit that the reply is handled, either now or later from
// the router's answer.
gboolean Window::Impl::on_message(JSCValue* message, WebKitScriptMessageReply* reply) {
  JSCContext* js = jsc_value_get_context(message);
  // Script messages do not say which frame sent them: the interface lives
  // in the top frame only, frames are forbidden, and the view must show the
  // app origin.
  if (!link->showing_app() || !jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "not allowed");
    return TRUE;
  }
  char* raw = jsc_value_to_string(message);
  auto parsed = sorn::json::parse_value(raw);
  g_free(raw);
  // Text that is not JSON, or JSON that is not an object such as "[1]", gets an error reply rather
  // than a rejection with "not allowed".
  if (!parsed || !parsed->is_object()) {
    answer(reply, js, answer_text(sorn::fail("invalid call")));
    return TRUE;
  }
  boost::json::object& call = parsed->get_object();

  // A call with a string open_url is a link request and never reaches the router, whatever else it
  // holds.
  if (const auto* url = call.if_contains("open_url"); url != nullptr && url->is_string()) {
    std::string target(url->get_string());
    if (!external_link_allowed(target)) {
      answer(reply, js, answer_text(sorn::fail("Not allowed to open URL: " + target)));
    } else {
      open_external(target);
      // Success is answered with {"ok":null} as soon as the opener is called; with the default
      // opener, a launch failure is only logged.
      answer(reply, js, answer_text(boost::json::value(nullptr)));
    }
    return TRUE;
  }

  const auto* command = call.if_contains("cmd");
  auto* args = call.if_contains("args");
  // cmd must be a string and args must be an object; a missing args counts as an invalid call, not
  // as empty arguments.
  if (command == nullptr || !command->is_string() || args == nullptr || !args->is_object()) {
    answer(reply, js, answer_text(sorn::fail("invalid call")));
    return TRUE;
  }
  // Held until the answer; given back on the main thread.
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);
  // args is moved out of the parsed call, which is discarded when this handler returns.
  router.invoke(command->get_string(), std::move(args->get_object()), [reply, js](Reply result) {
    // The reply text is built on whichever thread answers; only the WebKit calls and the releases
    // run on the main loop.
    post_to_main([reply, js, text = answer_text(result)] {
      answer(reply, js, text);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  });
  return TRUE;
}

// Only navigation and new-window requests are decided here; returning FALSE leaves other
// decisions, such as responses, to WebKit's default.
gboolean Window::Impl::on_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri != nullptr ? uri : "";
  // Every branch except an in-app navigation ends at ignore, so the view itself never leaves the
  // app origin.
  switch (classify_navigation(target)) {
    case Navigation::stay:
      // The app has one window: a new-window request for the app is refused.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        webkit_policy_decision_use(decision);
        return TRUE;
      }
      break;
    case Navigation::open_externally:
      // Only on the user's click: a script cannot send the user anywhere.
      if (webkit_navigation_action_is_user_gesture(action)) open_external(target);
      else SORN_LOG_DEBUG(kTarget, "[Window] navigation to {} without a click refused", target);
      break;
    case Navigation::refuse:
      SORN_LOG_DEBUG(kTarget, "[Window] navigation to {} refused", target);
      break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean Window::Impl::on_key(GdkEventKey* key) {
  // Ctrl must be held. Without zoom_keys, or for any key not listed below, FALSE lets the key
  // reach the page.
  if (!context.window.zoom_keys || (key->state & GDK_CONTROL_MASK) == 0) return FALSE;
  double zoom = webkit_web_view_get_zoom_level(view);
  switch (key->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      // Zoom moves in steps of ten percent with a cap: from 1.0 one step gives 1.1, and from 4.8
      // it gives 5.0 rather than 5.28.
      zoom = std::min(zoom * 1.1, 5.0);
      break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      // From 0.27, one step gives 0.25 rather than about 0.245.
      zoom = std::max(zoom / 1.1, 0.25);
      break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      zoom = 1.0;
      break;
    default:
      return FALSE;
  }
  webkit_web_view_set_zoom_level(view, zoom);
  return TRUE;
}

gboolean Window::Impl::on_delete() {
  if (!closing) {
    closing = true;
    if (close_handler) close_handler();
  }
  // The handler runs while the link still points at the view; clearing it afterwards makes any
  // posted work that still runs find no page.
  link->view = nullptr;
  // Quitting makes gtk_main in run_window return; returning FALSE lets GTK go on to destroy the
  // window.
  gtk_main_quit();
  return FALSE;  // let the window close
}

void Window::Impl::build(const std::string& data_dir) {
  // Website data goes under data_dir/webview and its cache under data_dir/webview/cache.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (data_dir + "/webview").c_str(), "base-cache-directory",
      (data_dir + "/webview/cache").c_str(), nullptr);
  web_context = webkit_web_context_new_with_website_data_manager(data);
  // The web context keeps the manager, so this reference can be dropped.
  g_object_unref(data);

  // this is handed to WebKit as a raw pointer, so Impl must outlive web_context; the destructor
  // releases web_context while Impl is still alive.
  webkit_web_context_register_uri_scheme(
      web_context, std::string(kAppScheme).c_str(),
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<Impl*>(self)->serve(request); }, this,
      nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // Module scripts and top-level loads of a custom scheme need both.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kAppScheme).c_str());

  content = webkit_user_content_manager_new();
  std::string script(kPageInterfaceScript);
  // The script is injected into the top frame only, at document start, so window.__SORN__ exists
  // before any of the page's scripts run.
  WebKitUserScript* user_script =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  // The signal detail "sorn" must match kChannel, which is registered below.
  g_signal_connect(content, "script-message-with-reply-received::sorn",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self) { return static_cast<Impl*>(self)->on_message(message, reply); }),
                   this);
  // A null world name registers the handler in the default script world, where the injected script
  // runs.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel, nullptr);

  // The board's pick alarm sounds on its own, never after a click.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                      content, "website-policies", policies, nullptr));
  g_object_unref(policies);
  link->view = view;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Scripts cannot open windows on their own; a new-window request for the app is also refused in
  // on_policy.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  // A developer switch: the page's console lines on standard error.
  const char* console = std::getenv("SORN_PAGE_CONSOLE");
  webkit_settings_set_enable_write_console_messages_to_stdout(
      settings, console != nullptr && std::string_view(console) == "1" ? TRUE : FALSE);
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer self) { return static_cast<Impl*>(self)->on_policy(decision, type); }),
                   this);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer) {
                     // The reason is logged as its enum number; nothing reloads the view.
                     SORN_LOG_ERROR(kTarget, "[Window] web process ended ({})", static_cast<int>(reason));
                   }),
                   nullptr);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, context.window.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), context.window.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), context.window.width, context.window.height);
  // icon_rgba must hold exactly size*size*4 bytes, for example 64*64*4 = 16384 for a 64-pixel
  // icon; otherwise no icon is set.
  const std::size_t icon_bytes = static_cast<std::size_t>(context.icon_size) * context.icon_size * 4;
  if (context.icon_size > 0 && context.icon_rgba.size() == icon_bytes) {
    GBytes* pixels = g_bytes_new(context.icon_rgba.data(), icon_bytes);
    // RGB with alpha, 8 bits per channel, and rows icon_size*4 bytes apart with no padding.
    GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, context.icon_size,
                                                context.icon_size, context.icon_size * 4);
    gtk_window_set_icon(GTK_WINDOW(window), icon);
    g_object_unref(icon);
    g_bytes_unref(pixels);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer self) {
                     return static_cast<Impl*>(self)->on_key(key);
                   }),
                   this);
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) {
                     return static_cast<Impl*>(self)->on_delete();
                   }),
                   this);
  // Clears every pointer to the destroyed widgets, so the destructor does not destroy the window a
  // second time and posted work finds no view.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* impl = static_cast<Impl*>(self);
                     impl->link->view = nullptr;
                     impl->window = nullptr;
                     impl->view = nullptr;
                   }),
                   this);
}

Window::Window(const AppContext& context, const std::string& data_dir, CommandRouter& router)
    : impl_(std::make_unique<Impl>(context, router)) {
  impl_->build(data_dir);
}

Window::~Window() {
  // The link is cleared first, so work posted from other threads that runs later finds no view.
  impl_->link->view = nullptr;
  // The window is destroyed before the content manager and web context it uses are released.
  if (impl_->window != nullptr) gtk_widget_destroy(impl_->window);
  if (impl_->content != nullptr) g_object_unref(impl_->content);
  if (impl_->web_context != nullptr) g_object_unref(impl_->web_context);
}

// The returned sink holds the page link only weakly, so it may outlive the window.
std::shared_ptr<EventSink> Window::events() const { return impl_->events; }

void Window::set_close_handler(std::function<void()> handler) { impl_->close_handler = std::move(handler); }

void Window::set_external_opener(std::function<void(const std::string&)> opener) {
  impl_->open_external = std::move(opener);
}

void Window::show() {
  gtk_widget_show_all(impl_->window);
  gtk_window_present(GTK_WINDOW(impl_->window));
  // Keys go to the page from the start (Ctrl+, and the page's controls).
  gtk_widget_grab_focus(GTK_WIDGET(impl_->view));
}

// The start URI uses the app scheme, so the page is delivered by serve.
void Window::load_start_page() { webkit_web_view_load_uri(impl_->view, std::string(kStartUri).c_str()); }

}  // namespace sorn::shell
