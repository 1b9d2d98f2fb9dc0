// One browser per test file, a fresh session and page-interface double per
// test, answered like an idle core unless a test says otherwise.
import { afterAll, afterEach, beforeAll, beforeEach, inject } from 'vitest';
import {
  installBridge,
  launchChromium,
  openSession,
  type Bridge,
  type Browser,
  type Rule,
  type Session,
} from '@sorn/page-tests';

export const idleCore: Record<string, Rule> = {
  get_connection_status: { value: { connected: false, cdp_port: null } },
  set_parse_strategy: (args) => (args as { strategyId: string }).strategyId,
  log_from_frontend: { value: null },
  get_current_strategy_definition: {
    value: { id: 'prog', name: 'Prog', description: '', http_behavior: '', ws_behavior: '', options: [] },
  },
  get_strategy_options: { value: {} },
  set_strategy_options: { value: null },
};

export interface PageTest {
  session: Session;
  bridge: Bridge;
}

export function usePageTest(answers: Record<string, Rule> = {}): PageTest {
  let browser: Browser;
  const test = {} as PageTest;
  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser?.close();
  });
  beforeEach(async () => {
    test.session = await openSession({ dist: inject('dist'), browser });
    test.bridge = await installBridge(test.session.page, { answers: { ...idleCore, ...answers } });
  });
  afterEach(async () => {
    test.bridge.dispose();
    await test.session.close();
  });
  return test;
}

export function errorLines(bridge: Bridge): string[] {
  return bridge
    .callsOf('log_from_frontend')
    .map((c) => c.args as { level: string; message: string })
    .filter((a) => a.level === 'error')
    .map((a) => a.message);
}
