// Opens a tool's form and runs it, in the real window.
import { addStdioServer, waitForSplashToGo, waitForStatus } from './project_shell.mjs';
import { waitFor } from './webdriver.mjs';

// Clicks Execute once and waits for the answer: the button is enabled again.
export async function executeOnce(studio) {
  await studio.script(`window.__executed = false;
    const button = () => document.querySelector('[data-testid=tool-form] button[type=submit]');
    let busy = false;
    const observer = new MutationObserver(() => {
      if (button().disabled) busy = true;
      else if (busy) { observer.disconnect(); window.__executed = true; }
    });
    observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled'] });
    button().click();`);
  await waitFor(() => studio.script('return window.__executed'), { timeoutMs: 180000, intervalMs: 250, what: 'the large result' });
}

// From the empty studio: adds the stdio server `command` as `name`, waits for it to connect and
// opens the form of its tool `tool`.
export async function openToolOfNewServer(studio, { name, command, tool }) {
  await studio.waitForText('No projects yet', { timeoutMs: 30000 });
  await waitForSplashToGo(studio);
  await studio.clickText('Add Server', { within: 'main' });
  await addStdioServer(studio, name, command);
  await waitForStatus(studio, 'Connected');
  await openToolForm(studio, tool);
}

// Opens the tools page and the form of the tool `name`, leaving another tool's form first (the
// list may draw itself again while the server's tools arrive).
export async function openToolForm(studio, name) {
  await studio.clickText('Tools', { within: '[data-testid=sidebar]' });
  await waitFor(async () => {
    if (await studio.script('return document.querySelector("[data-testid=tool-name]")?.textContent === arguments[0]', [name])) return true;
    await studio.script(`document.querySelector('[data-testid=tool-view] header button[aria-label=Back]')?.click();
      document.querySelector('[data-testid=tool-row][data-tool=' + arguments[0] + ']')?.click();`, [name]);
    return false;
  }, { timeoutMs: 60000, what: `the form of ${name}` });
}
