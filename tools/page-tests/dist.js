// The built front end a page test serves: the folder named by SORN_PAGE_DIST
// (scripts/test points it at what CMake built), else a fresh `vite build` of
// the front end into a temp folder, removed afterwards.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

// For a Vitest globalSetup: `export default pageTestGlobalSetup(frontendDir)`;
// tests read the folder with `inject('dist')`.
export function pageTestGlobalSetup(frontendDir) {
  return ({ provide }) => {
    const given = process.env.SORN_PAGE_DIST;
    if (given) {
      provide('dist', path.resolve(given));
      return undefined;
    }
    const out = mkdtempSync(path.join(tmpdir(), 'page-tests-dist-'));
    execFileSync('npx', ['vite', 'build', '--outDir', out, '--emptyOutDir', '--logLevel', 'error'], {
      cwd: frontendDir,
      stdio: 'inherit',
    });
    provide('dist', out);
    return () => rmSync(out, { recursive: true, force: true });
  };
}
