import { defineConfig, type Plugin } from 'vite';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import identity from './identity.json' with { type: 'json' };

const root = path.dirname(new URL(import.meta.url).pathname);

// Leaflet looks its marker images up by name under img/tiled/, so they ship unhashed.
function leafletImages(): Plugin {
  const dir = path.join(root, 'node_modules/leaflet/dist/images');
  return {
    name: 'pixlore-leaflet-images',
    apply: 'build',
    generateBundle() {
      for (const file of readdirSync(dir)) {
        this.emitFile({ type: 'asset', fileName: `img/tiled/${file}`, source: readFileSync(path.join(dir, file)) });
      }
    },
  };
}

// The entry page's %APP_NAME% placeholders: the name comes from identity.json.
function appName(): Plugin {
  return { name: 'pixlore-app-name', transformIndexHtml: (html) => html.replaceAll('%APP_NAME%', identity.name) };
}

export default defineConfig({
  root: path.join(root, 'assets'),
  base: './',
  publicDir: path.join(root, 'assets/public'),
  plugins: [vue({ template: { transformAssetUrls } }), quasar({ sassVariables: path.join(root, 'assets/quasar-variables.sass') }), leafletImages(), appName()],
  resolve: {
    alias: {
      library: path.join(root, 'library'),
      views: path.join(root, 'views'),
    },
  },
  server: { port: identity.devServerPort, strictPort: true },
  preview: { port: identity.devServerPort, strictPort: true },
  // Web workers (the metadata parser) ship as module scripts, named like the page's own.
  worker: {
    format: 'es',
    rolldownOptions: {
      output: { hashCharacters: 'hex', entryFileNames: 'assets/[name].[hash:8].js', chunkFileNames: 'assets/[name].[hash:8].js' },
    },
  },
  build: {
    outDir: path.join(root, 'dist/spa'),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        hashCharacters: 'hex',
        entryFileNames: 'assets/[name].[hash:8].js',
        chunkFileNames: 'assets/[name].[hash:8].js',
        assetFileNames: 'assets/[name].[hash:8][extname]',
      },
    },
  },
});
