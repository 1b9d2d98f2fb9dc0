/// <reference types="vitest/config" />
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { defineConfig, type Plugin } from 'vite';
import preact from '@preact/preset-vite';

const require = createRequire(import.meta.url);

// The style kit and the icon font, taken from npm into the published
// folder under /lib, where the start page loads them.
const styleKitFiles: Record<string, string> = {
  'lib/bootstrap/css/bootstrap.min.css': 'bootstrap/dist/css/bootstrap.min.css',
  'lib/bootstrap/js/bootstrap.bundle.min.js': 'bootstrap/dist/js/bootstrap.bundle.min.js',
  'lib/fontawesome/css/fontawesome.min.css': '@fortawesome/fontawesome-free/css/fontawesome.min.css',
  'lib/fontawesome/css/solid.min.css': '@fortawesome/fontawesome-free/css/solid.min.css',
  'lib/fontawesome/webfonts/fa-solid-900.woff2': '@fortawesome/fontawesome-free/webfonts/fa-solid-900.woff2',
  'lib/fontawesome/webfonts/fa-solid-900.ttf': '@fortawesome/fontawesome-free/webfonts/fa-solid-900.ttf',
};

const contentTypes: Record<string, string> = {
  css: 'text/css',
  js: 'text/javascript',
  woff2: 'font/woff2',
  ttf: 'font/ttf',
};

function styleKit(): Plugin {
  return {
    name: 'style-kit',
    // Served as they are during development...
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const source = styleKitFiles[(req.url ?? '').replace(/^\//, '').split('?')[0]];
        if (!source) return next();
        res.setHeader('Content-Type', contentTypes[source.slice(source.lastIndexOf('.') + 1)]);
        res.end(readFileSync(require.resolve(source)));
      });
    },
    // ...and written into the build.
    generateBundle() {
      for (const [fileName, source] of Object.entries(styleKitFiles)) {
        this.emitFile({ type: 'asset', fileName, source: readFileSync(require.resolve(source)) });
      }
    },
  };
}

// The development server's stand-in for the native page interface; only
// `vite` serve applies it, so it never reaches the built page.
function developmentBridge(): Plugin {
  return {
    name: 'development-bridge',
    apply: 'serve',
    transformIndexHtml: () => [{ tag: 'script', attrs: { type: 'module', src: '/src/dev/bridgeDouble.ts' }, injectTo: 'head' }],
  };
}

export default defineConfig({
  plugins: [preact(), styleKit(), developmentBridge()],
  // The program never loads it: it always shows its embedded page.
  server: { host: '127.0.0.1', port: 1432, strictPort: true },
  build: {
    // Inline data: assets would be refused by the page's content security
    // policy for fonts and scripts; keep every asset a file of its own.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
  },
});
