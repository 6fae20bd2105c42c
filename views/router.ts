import { createRouter, createWebHashHistory } from 'vue-router';

export function createAppRouter() {
  return createRouter({
    history: createWebHashHistory('/'),
    scrollBehavior: () => ({ left: 0, top: 0 }),
    routes: [
      {
        path: '/',
        component: () => import('views/MainLayout.vue'),
        children: [{ path: '', component: () => import('views/IndexPage.vue') }],
      },
      { path: '/:catchAll(.*)*', component: () => import('views/ErrorNotFound.vue') },
    ],
  });
}
