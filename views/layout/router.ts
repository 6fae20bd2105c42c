import { createRouter, createWebHashHistory } from 'vue-router';

export function createAppRouter() {
  return createRouter({
    history: createWebHashHistory('/'),
    scrollBehavior: () => ({ left: 0, top: 0 }),
    routes: [
      {
        path: '/',
        component: () => import('views/layout/MainLayout.vue'),
        children: [{ path: '', component: () => import('views/layout/IndexPage.vue') }],
      },
      { path: '/:catchAll(.*)*', component: () => import('views/layout/ErrorNotFound.vue') },
    ],
  });
}
