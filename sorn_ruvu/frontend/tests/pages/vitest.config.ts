// Page tests: the built board page in Debian's Chromium (see tools/page-tests).
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const frontendDir = fileURLToPath(new URL('../..', import.meta.url));

export default defineConfig({
  root: frontendDir,
  test: {
    environment: 'node',
    include: ['tests/pages/**/*.test.ts'],
    globalSetup: ['tests/pages/global-setup.ts'],
    testTimeout: 30000,
    hookTimeout: 60000,
    // One browser per file; files in parallel would crowd the shared machine.
    fileParallelism: false,
    // A page starts and renders later on a loaded machine than the polls'
    // one-second default allows; a passing poll returns as soon as it holds.
    expect: { poll: { timeout: 5000 } },
  },
});
