// Page tests: the built page in Debian's Chromium (see tools/page-tests).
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
  },
});
