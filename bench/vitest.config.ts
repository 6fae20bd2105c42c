import { defineConfig } from 'vitest/config';
import path from 'node:path';

const root = path.dirname(path.dirname(new URL(import.meta.url).pathname));

export default defineConfig({
  root,
  resolve: {
    alias: {
      library: path.join(root, 'library'),
    },
  },
  test: {
    environment: 'node',
    include: [],
    benchmark: { include: ['bench/**/*.bench.ts'] },
  },
});
