// Shared pieces of the board's page tests: the double's answers for a clean
// start, the recorded signal stream, and readers of what the page shows.
import { readFileSync } from 'node:fs';
import type { Page, Rule } from '@sorn/page-tests';

export const SETTINGS =
  '{"ws_port":9001,"show_top_rooms":true,"show_bottom_rooms":true,"show_tie_pair_rooms":true,"show_pattern_pick_rooms":true,"enable_pick_alarm":true}';

export const PATTERNS = JSON.stringify({
  count: 2,
  patterns: [
    { patt_code: 'p1', patt_name: '하나', pattern: 'O-X\nX-O', pick_level: 1, bet_row: 0 },
    { patt_code: 'p2', patt_name: '둘', pattern: 'OO-O:X-X\nO-X', pick_level: 1, bet_row: 0 },
  ],
});

export const PATTERN_SERVICE = '{"url":"https://patterns.test/api/r/sorn/patt/search","user":"me","has_password":true,"session_only":false}';

export function startAnswers(): Record<string, Rule> {
  return {
    get_settings: { value: SETTINGS },
    get_pattern_service: { value: PATTERN_SERVICE },
    fetch_patterns: { value: PATTERNS },
    set_patterns: { value: '{"count":2}' },
    is_sample_mode: { value: false },
    ws_connect: { value: '{"status":"connected"}' },
    ws_disconnect: { value: '{"status":"disconnected"}' },
    follow_ws_disconnect: { value: '{"status":"disconnected"}' },
    match_patterns: { value: '[]' },
    evaluate_results: { value: '[]' },
    get_pattern_stats: { value: '[]' },
    get_step_stats: { value: '[]' },
    get_chunk_candidates: { value: '[]' },
  };
}

// Driver event lines recorded from sorn's evo strategy on the fake game site
// (see recordings/README.md).
export interface EventLine {
  event: string;
  payload: unknown;
}
export function recording(name: string): EventLine[] {
  return readFileSync(new URL(`./recordings/${name}`, import.meta.url), 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '')
    .map((line) => JSON.parse(line) as EventLine);
}

export function captureConsole(page: Page): string[] {
  const lines: string[] = [];
  page.on('console', (message) => lines.push(message.text()));
  return lines;
}

// The page log's messages, oldest first, without their time.
export async function logMessages(page: Page): Promise<string[]> {
  const lines = await page.locator('#logPanel .log-entry').allTextContents();
  return lines.map((line) => line.replace(/^\[\d\d:\d\d:\d\d\] /, '')).reverse();
}
