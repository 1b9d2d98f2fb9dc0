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

export default defineConfig({
  plugins: [preact(), styleKit()],
  build: {
    // Inline data: assets would be refused by the page's content security
    // policy for fonts and scripts; keep every asset a file of its own.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'happy-dom',
  },
});
