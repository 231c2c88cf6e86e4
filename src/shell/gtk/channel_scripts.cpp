/*
 * Builds the JavaScript that links the page with the shell. A call starts in the page script's
 * `invoke`, crosses to the isolated bridge as a window message and reaches the shell as JSON text;
 * the answer comes back as a script that calls one of the globals set up here. The script builders
 * must therefore keep to the names and argument order of those globals. The other helpers escape
 * text to ASCII and measure answers.
 */
#include "shell/gtk/channel_scripts.h"

#include "util/json.h"

namespace md::shell::gtk {

// `invoke` files its promise in `pending` under an id made of a per-page random session and a
// counter, so an answer meant for an earlier page finds no entry and is dropped, as is a second
// answer to the same id. A failure rejects with the bare text, not an Error. `deliver` walks a
// copy of the handler set, so a listener may remove itself while it runs, and one that throws does
// not stop the others.
const char* page_global_script() {
  // Sizes sit in a WeakMap and so go away with their answers; a number, string or null has none.
  return R"js((() => {
  if (window.__MARROWDESK__) return;
  const origin = window.location.origin;
  const session = Math.random().toString(36).slice(2) + Date.now().toString(36);
  let counter = 0;
  const pending = new Map();
  const listeners = new Map();
  const LARGE = 1048576;
  // The size of each answer still held by the page, as the backend wrote it.
  const sizes = new WeakMap();
  const resolveParsed = (call, text, size) => {
    let value;
    const start = performance.now();
    try { value = JSON.parse(text); } catch (e) { call.reject(new Error('Invalid reply: ' + e.message)); return; }
    if (size && value !== null && typeof value === 'object') sizes.set(value, size);
    // A large answer's parse is named on the timeline (the latest only), for the benchmarks.
    if (text.length >= LARGE) {
      performance.clearMeasures('answer parse');
      performance.measure('answer parse', { start, end: performance.now() });
    }
    call.resolve(value);
  };
  const settle = (id, ok, text, bytes, characters) => {
    const call = pending.get(id);
    if (!call) return;
    pending.delete(id);
    const size = typeof bytes === 'number' && bytes > 0 && typeof characters === 'number' ? Object.freeze({ bytes, characters }) : null;
    if (!ok) call.reject(text);
    // A large answer is parsed in a task of its own: the page answers between its hand-over and its parse.
    else if (text.length >= LARGE) setTimeout(() => resolveParsed(call, text, size), 0);
    else resolveParsed(call, text, size);
  };
  // A large answer is fetched from the shell, which lets it go once it is read. Read as bytes and
  // decoded: a response read as text kept the web process growing by each answer.
  const fetchAnswer = window.fetch.bind(window);
  const decoder = new TextDecoder();
  const settleFrom = (id, ok, address, bytes, characters) => {
    fetchAnswer(address, { cache: 'no-store' })
      .then((response) => response.arrayBuffer())
      .then((body) => settle(id, ok, decoder.decode(body), bytes, characters),
        (e) => settle(id, false, 'The answer could not be read: ' + (e && e.message)));
  };
  const answerSize = (answer) => (answer !== null && typeof answer === 'object' ? sizes.get(answer) : undefined);
  const deliver = (event, payloadText) => {
    const handlers = listeners.get(event);
    if (!handlers || handlers.size === 0) return;
    let payload;
    try { payload = JSON.parse(payloadText); } catch (e) { return; }
    for (const handler of Array.from(handlers)) {
      try { handler(payload); } catch (e) { console.error('[Channel] listener of ' + event + ' failed:', e); }
    }
  };
  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = session + ':' + (++counter);
    pending.set(id, { resolve, reject });
    try {
      window.postMessage({ __marrowdesk_call: { id, cmd: String(cmd), args: args === undefined ? {} : args } }, '/');
    } catch (e) {
      pending.delete(id);
      reject('Arguments cannot be sent: ' + e.message);
    }
  });
  // A listener is registered with the backend (a permitted shell operation), which then sends the
  // page the events of that name; the promise resolves once it is registered.
  const listen = async (event, handler) => {
    const name = String(event);
    const id = await invoke('plugin:event|listen', { event: name });
    if (!listeners.has(name)) listeners.set(name, new Set());
    const entry = (payload) => handler(payload);
    listeners.get(name).add(entry);
    return () => {
      const set = listeners.get(name);
      if (set) set.delete(entry);
      invoke('plugin:event|unlisten', { event: name, id }).catch(() => {});
    };
  };
  Object.defineProperty(window, '__MARROWDESK_SETTLE__', { value: settle });
  Object.defineProperty(window, '__MARROWDESK_SETTLE_FROM__', { value: settleFrom });
  Object.defineProperty(window, '__MARROWDESK_DELIVER__', { value: deliver });
  Object.defineProperty(window, '__MARROWDESK__', { value: Object.freeze({ invoke, listen, answerSize }), enumerable: true });
})();)js";
}

// The bridge passes a call on when the message came from this very window and origin; another
// frame gets a `__marrowdesk_refused` message with the call's id. Binary arguments travel as
// base64 in `raw`, others as JSON in `args`. A BigInt or a cyclic object survives postMessage but
// makes stringify throw; the call is still sent, with `unreadable`, so that the shell can answer
// it.
const char* isolated_bridge_script() {
  return R"js((() => {
  const origin = window.location.origin;
  const toBase64 = (bytes) => { let s = ''; for (const b of bytes) s += String.fromCharCode(b); return btoa(s); };
  window.addEventListener('message', (event) => {
    const message = event.data;
    if (!message || typeof message !== 'object' || !('__marrowdesk_call' in message)) return;
    const call = message.__marrowdesk_call || {};
    if (event.source !== window || event.origin !== origin) {
      try {
        if (event.source) event.source.postMessage({ __marrowdesk_refused: call.id,
          error: 'The command channel is only open to the application\'s own top frame' }, '*');
      } catch (e) {}
      return;
    }
    let text;
    try {
      const args = call.args;
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        const bytes = new Uint8Array(args instanceof ArrayBuffer ? args : args.buffer);
        text = JSON.stringify({ id: call.id, cmd: call.cmd, raw: toBase64(bytes) });
      } else {
        text = JSON.stringify({ id: call.id, cmd: call.cmd, args: args });
      }
    } catch (e) {
      text = JSON.stringify({ id: call.id, cmd: call.cmd, unreadable: String(e && e.message) });
    }
    window.webkit.messageHandlers.marrowdesk.postMessage(text);
  });
})();)js";
}

// Bytes that are not valid UTF-8 become U+FFFD; the default handler would throw instead.
std::string js_string_literal(const std::string& text) {
  // JSON with ensure_ascii: a valid JS string literal that no character can end early.
  return json(text).dump(-1, ' ', true, json::error_handler_t::replace);
}

std::optional<std::string> latin1_json_as_ascii(std::string_view json_text) {
  std::size_t beyond_ascii = 0;
  for (std::size_t i = 0; i < json_text.size(); i++) {
    const auto byte = static_cast<unsigned char>(json_text[i]);
    if (byte < 0x80) continue;
    // Latin-1 beyond ASCII is U+0080 to U+00FF: two bytes, the first 0xC2 or 0xC3.
    if ((byte != 0xC2 && byte != 0xC3) || i + 1 == json_text.size() ||
        (static_cast<unsigned char>(json_text[i + 1]) & 0xC0) != 0x80) {
      return std::nullopt;
    }
    beyond_ascii++;
    i++;
  }
  if (beyond_ascii == 0) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string ascii;
  // Each two-byte character becomes six.
  ascii.reserve(json_text.size() + 4 * beyond_ascii);
  // Start of the plain stretch not yet copied.
  std::size_t run = 0;
  for (std::size_t i = 0; i < json_text.size(); i++) {
    const auto byte = static_cast<unsigned char>(json_text[i]);
    if (byte < 0x80) continue;
    ascii.append(json_text.data() + run, i - run);
    const unsigned code = ((byte & 0x1F) << 6) | (static_cast<unsigned char>(json_text[i + 1]) & 0x3F);
    const char escape[] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 0xF]};
    ascii.append(escape, sizeof escape);
    i++;
    run = i + 1;
  }
  ascii.append(json_text.data() + run, json_text.size() - run);
  return ascii;
}

// Counts UTF-16 units, as JavaScript's `length` does: "aé😀" has 1 + 2 + 4 = 7 bytes and 1 + 1 + 2
// = 4 characters. The input must be valid UTF-8.
AnswerSize answer_size(std::string_view utf8) {
  AnswerSize size{utf8.size(), 0};
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // Every byte but a continuation byte starts a character; one of four bytes is a pair in UTF-16.
    if ((byte & 0xC0) != 0x80) size.characters++;
    if (byte >= 0xF0) size.characters++;
  }
  return size;
}

// The guard makes the script do nothing on a page without the global. The page records no size
// when the byte count is 0.
std::string settle_script(const std::string& call_id, bool ok, const std::string& text, AnswerSize size) {
  return "window.__MARROWDESK_SETTLE__ && window.__MARROWDESK_SETTLE__(" + js_string_literal(call_id) + "," +
         (ok ? "true" : "false") + "," + js_string_literal(text) + "," + std::to_string(size.bytes) + "," +
         std::to_string(size.characters) + ");";
}

// The call settles later, once the page has fetched the text; a failed fetch rejects it whatever
// `ok` says.
std::string settle_from_script(const std::string& call_id, bool ok, const std::string& address, AnswerSize size) {
  return "window.__MARROWDESK_SETTLE_FROM__ && window.__MARROWDESK_SETTLE_FROM__(" + js_string_literal(call_id) + "," +
         (ok ? "true" : "false") + "," + js_string_literal(address) + "," + std::to_string(size.bytes) + "," +
         std::to_string(size.characters) + ");";
}

// The payload is JSON text inside a string literal, which the page parses; if that fails, no
// listener is called.
std::string deliver_event_script(const std::string& event, const std::string& payload_json) {
  return "window.__MARROWDESK_DELIVER__ && window.__MARROWDESK_DELIVER__(" + js_string_literal(event) + "," +
         js_string_literal(payload_json) + ");";
}

}  // namespace md::shell::gtk
