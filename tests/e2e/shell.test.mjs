// The shell through its real window: the page under its policy, the host bridge, local files
// of a picked folder, and the web view's data across restarts.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { makeHome, removeHome, startApp } from './harness.mjs';

describe('the page in the window', () => {
  let home;
  let app;
  before(async () => {
    home = makeHome();
    app = await startApp({ home });
    await app.waitForPage();
  });
  after(async () => {
    await app?.stop();
    removeHome(home);
  });

  test('the module scripts run: the page has mounted', async () => {
    await app.driver.wait(
      () => app.driver.executeScript('return document.querySelector("#q-app")?.childElementCount > 0'),
      10000,
      'the page never mounted',
    );
  });

  test('the entry page carries the policy, and inline script text is refused', async () => {
    const result = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective));
      const script = document.createElement('script');
      script.textContent = 'window.inlineScriptRan = true;';
      document.head.appendChild(script);
      fetch('/').then((r) => {
        setTimeout(() => done({
          policy: r.headers.get('Content-Security-Policy'),
          ran: window.inlineScriptRan === true,
          violations,
        }), 200);
      });`);
    assert.equal(result.ran, false);
    assert.match(result.policy, /(^|; )script-src 'self' 'sha256-[A-Za-z0-9+/=]+'/);
    assert.ok(result.violations.some((d) => d.startsWith('script-src')), JSON.stringify(result));
  });
});
