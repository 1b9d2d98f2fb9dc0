// Debian's Chromium driven by playwright-core (which downloads no browser),
// with the built front end served on loopback. Any uncaught page error or
// content security policy violation is recorded; `close()` fails with them.
import { chromium } from 'playwright-core';
import { existsSync } from 'node:fs';
import { serveDist } from './server.js';

export const CHROMIUM_PATH = process.env.SORN_CHROMIUM ?? '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-quic',
  '--no-first-run',
];

export async function launchChromium(extraArgs = []) {
  if (!existsSync(CHROMIUM_PATH)) {
    throw new Error(`Chromium not found at ${CHROMIUM_PATH}: page tests need Debian's chromium package`);
  }
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
  });
}

const CSP_REPORTER = '__sornPageTestsCsp';

// The page reports its policy violations through a binding (the console
// message of a refused inline script is not always raised as an error).
function watchPolicy({ reporter }) {
  document.addEventListener('securitypolicyviolation', (event) => {
    window[reporter](`${event.violatedDirective} refused ${event.blockedURI || 'inline'}`);
  });
}

// Opens one browser context on the served `dist` folder.
// options: { dist, chromiumArgs, contextOptions, browser } (a shared browser
// is not closed by the session).
export async function openSession({ dist, chromiumArgs = [], contextOptions = {}, browser } = {}) {
  const server = await serveDist(dist);
  const ownBrowser = !browser;
  const b = browser ?? (await launchChromium(chromiumArgs));
  const context = await b.newContext({ serviceWorkers: 'block', ...contextOptions });
  const problems = [];
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(`${server.origin}/`) || url.startsWith('data:')) return route.continue();
    problems.push(`request to another origin: ${url}`);
    return route.abort('blockedbyclient');
  });
  await context.exposeBinding(CSP_REPORTER, (_source, text) => {
    problems.push(`content security policy: ${text}`);
  });
  await context.addInitScript(watchPolicy, { reporter: CSP_REPORTER });
  const page = await context.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.stack ?? error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error' && /Content Security Policy/i.test(message.text())) {
      problems.push(`content security policy: ${message.text()}`);
    }
  });

  return {
    origin: server.origin,
    url: (path = '/') => `${server.origin}${path}`,
    browser: b,
    context,
    page,
    // Texts of what went wrong so far (read before close when a test expects one).
    problems,
    async close() {
      await context.close().catch(() => {});
      if (ownBrowser) await b.close().catch(() => {});
      await server.close();
      if (problems.length) throw new Error(`the page went wrong:\n${problems.join('\n')}`);
    },
  };
}
