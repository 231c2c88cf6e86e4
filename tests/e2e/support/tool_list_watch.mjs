// What the tools page shows of its list: the tool rows drawn now, the count beside its heading,
// and a watch that notes every tool row and list text the page draws from the moment it starts
// (the page follows its own changes, so a row shown for one frame is noted too).

export const toolRows = (studio) =>
  studio.script('return [...document.querySelectorAll("[data-testid=tool-row]")].map((r) => r.dataset.tool)');

export const toolCount = (studio) => studio.script(`const list = document.querySelector('[data-testid=tool-list]');
  return list && list.querySelector('h2').nextElementSibling.textContent`);

// Whether the tools page draws the placeholders of a load under way.
export const toolListLoads = (studio) =>
  studio.script('return document.querySelectorAll("[data-testid=tool-placeholder]").length > 0');

const WATCH = `
  window.__listsSeen = { rows: [], texts: [] };
  const note = () => {
    for (const row of document.querySelectorAll('[data-testid=tool-row]')) {
      if (!window.__listsSeen.rows.includes(row.dataset.tool)) window.__listsSeen.rows.push(row.dataset.tool);
    }
    const list = document.querySelector('[data-testid=tool-list]');
    const text = list ? list.innerText : '';
    for (const phrase of ['No tools found']) {
      if (text.includes(phrase) && !window.__listsSeen.texts.includes(phrase)) window.__listsSeen.texts.push(phrase);
    }
  };
  window.__listsWatch?.disconnect();
  window.__listsWatch = new MutationObserver(note);
  window.__listsWatch.observe(document.body, { subtree: true, childList: true, characterData: true });
  note();`;

// Starts the watch afresh; `seenLists` reads what it noted: { rows: [tool names], texts: [phrases] }.
export const watchToolList = (studio) => studio.script(WATCH);
export const seenLists = (studio) => studio.script('return window.__listsSeen');

// Two frames drawn: what the page had to show by now is in the document.
export const framesDrawn = (studio) =>
  studio.call('await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));');
