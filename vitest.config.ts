import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import { quasar, transformAssetUrls } from '@quasar/vite-plugin';
import path from 'node:path';

const root = path.dirname(new URL(import.meta.url).pathname);

export default defineConfig({
  plugins: [vue({ template: { transformAssetUrls } }), quasar()],
  resolve: {
    alias: {
      library: path.join(root, 'library'),
      views: path.join(root, 'views'),
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/page/**/*.test.ts'],
    setupFiles: ['tests/page/setup.ts'],
    server: { deps: { inline: ['quasar'] } },
  },
});
