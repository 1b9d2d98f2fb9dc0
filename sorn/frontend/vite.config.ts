/// <reference types="vitest/config" />
import { readFileSync } from 'node:fs';
import { defineConfig, type Plugin } from 'vite';
import preact from '@preact/preset-vite';
import tailwindcss from '@tailwindcss/vite';

const STYLE_SOURCE = 'src/css/input.css';

// The style sheet's source ships beside it as "css/input.css" (not loaded).
function publishStyleSource(): Plugin {
  return {
    name: 'publish-style-source',
    apply: 'build',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'css/input.css', source: readFileSync(STYLE_SOURCE, 'utf8') });
    },
  };
}

export default defineConfig({
  plugins: [preact(), tailwindcss(), publishStyleSource()],
  build: {
    // Inline data: assets would be refused by the page's content security
    // policy for fonts and scripts; keep every asset a file of its own.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    cssCodeSplit: false,
    rollupOptions: {
      output: {
        // The compiled style sheet is published as "css/app.css".
        assetFileNames: (asset) => (asset.names?.some((n) => n.endsWith('.css')) ? 'css/app.css' : 'assets/[name]-[hash][extname]'),
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['src/**/*.test.{ts,tsx}'],
  },
});
