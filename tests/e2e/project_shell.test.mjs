// The interface shell in the real window: the splash and the start screen, adding a server through
// the add-server dialog, the sidebar's status and the marketplace over a loopback registry.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { addReferenceServer, sidebarText, startFixtureServer, waitForStatus } from './support/project_shell.mjs';
import { keepScreenshot, studioForFile, waitFor } from './support/webdriver.mjs';

// The registry stand-in runs before the studio, which reads its address at start.
const registryUrl = await startFixtureServer('registry/server.mjs', ['--port', '0']);

const { studio, home } = studioForFile({ env: { MARROWDESK_MCP_REGISTRY_URL: registryUrl } });

const splashShown = () => studio.script('return Boolean(document.querySelector("[data-testid=splash-screen]"))');

test('the first start shows the splash and the empty start screen; a reload shows no splash', async () => {
  await waitFor(splashShown, { what: 'the splash' });
  await studio.waitForText('No projects yet');
  await waitFor(async () => !(await splashShown()), { what: 'the splash to fade' });
  assert.equal(await studio.script('return sessionStorage.getItem("zandor_splash_shown")'), 'true');
  const logo = await studio.script('const img = document.querySelector("main img[src=\'/assets/in-app.png\']"); return img && img.complete && img.naturalWidth');
  assert.ok(logo > 0, 'the logo loads');
  await keepScreenshot(studio, home, 'start-screen.png');

  await studio.navigate('marrowdesk-app://localhost/index.html');
  await studio.waitForText('No projects yet');
  assert.equal(await splashShown(), false);
});

test('"Add Server", "Other Project" with the reference server over stdio opens the workspace, then connects', async () => {
  await studio.clickText('Add Server', { within: 'main' });
  await addReferenceServer(studio);
  await studio.waitForElement('[data-testid=sidebar]');
  await waitForStatus(studio, 'Connected', { timeoutMs: 60000 });
  assert.equal(await sidebarText(studio, 'sidebar-transport'), 'STDIO');
  await keepScreenshot(studio, home, 'workspace-connected.png');
});

test('adding the same server again keeps its tab active and says so', async () => {
  await studio.click('[data-testid=project-switcher-trigger]');
  await studio.clickText('Add New Project');
  await addReferenceServer(studio);
  assert.match(await studio.text(await studio.waitForElement('[role=dialog] [data-testid=add-server-notice]')), /is taken by an open server/);
  await studio.click('[role=dialog] button[aria-label=Close]');
  await waitFor(async () => !(await studio.script('return Boolean(document.querySelector("[role=dialog]"))')), { what: 'the dialog to close' });
  assert.equal(await studio.script('return document.querySelector("[data-testid=tab-count]")'), null);
  assert.equal(await sidebarText(studio, 'sidebar-status'), 'Connected');
});

test('the marketplace lists the registry stand-in and shows the command it would run', async () => {
  await studio.click('[data-testid=project-switcher-trigger]');
  await studio.clickText('Add New Project');
  await studio.clickText('Marketplace');
  await studio.clickText('Loopback Notes');
  await studio.waitForText('Command: npx -y @loopback/notes-server --stdio');
  for (const name of ['clock', 'Loopback Container', 'Loopback Unrunnable']) await studio.findByText(name);
  await keepScreenshot(studio, home, 'marketplace.png');
  await studio.click('[role=dialog] button[aria-label=Close]');
});

test('after a reload the recent list shows the server with its type tag', async () => {
  await studio.navigate('marrowdesk-app://localhost/index.html');
  await studio.waitForElement('[data-testid=recent-project]');
  await keepScreenshot(studio, home, 'recent-after-reload.png');
  // The row's name and command are cut to fit, which the driver's visible text leaves out.
  const row = await studio.script('return document.querySelector("[data-testid=recent-project]").textContent');
  assert.match(row, /^EverythingSTDIOnode .*server-everything.*just now$/);
});
