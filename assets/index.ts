import { createApp } from 'vue';
import { createPinia } from 'pinia';
import { Quasar, Notify, Dialog } from 'quasar';
import '@quasar/extras/roboto-font/roboto-font.css';
import '@quasar/extras/material-icons/material-icons.css';
import 'quasar/src/css/index.sass';
import './app.css';
import App from 'views/layout/App.vue';
import { createAppRouter } from 'views/layout/router';

const app = createApp(App);
app.use(Quasar, { plugins: { Notify, Dialog } });
app.use(createPinia());
app.use(createAppRouter());
app.mount('#q-app');
