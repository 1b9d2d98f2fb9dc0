// Development server only (never in the built page): a stand-in for the
// native core's page interface, so the board opens in a plain browser.
// Commands answer as a fresh core without a connection would.
const answers: Record<string, () => unknown> = {
  get_settings: () =>
    '{"ws_port":9001,"show_top_rooms":true,"show_bottom_rooms":true,"show_tie_pair_rooms":true,"show_pattern_pick_rooms":true,"enable_pick_alarm":true}',
  is_sample_mode: () => false,
  get_pattern_service: () => '{"url":"","user":"","has_password":false,"session_only":true}',
  save_settings: () => '{"status":"ok"}',
  ws_disconnect: () => '{"status":"disconnected"}',
  follow_ws_disconnect: () => '{"status":"disconnected"}',
};

if (!window.__SORN__) {
  window.__SORN__ = {
    invoke(command) {
      const answer = answers[command];
      return answer ? Promise.resolve(answer()) : Promise.reject(`${command}: not available on the development server`);
    },
    listen() {
      return () => undefined;
    },
  };
}
