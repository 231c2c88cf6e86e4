// Light colouring of code blocks: Prism cuts the code into tokens, each token's text is escaped
// once, and only coloured tokens are wrapped in markup.
import type Prism from "prismjs";
import Highlighter from "./prism";

const JAVASCRIPT_KEYWORDS = [
  "function", "const", "let", "var", "return", "if", "else", "for", "while", "class", "import", "export",
  "from", "async", "await", "new", "this", "try", "catch", "throw", "true", "false", "null", "undefined",
];
const TYPESCRIPT_KEYWORDS = [...JAVASCRIPT_KEYWORDS, "interface", "type", "enum"];
const PYTHON_KEYWORDS = [
  "def", "class", "return", "if", "else", "elif", "for", "while", "import", "from", "try", "except",
  "with", "as", "pass", "break", "continue", "lambda", "yield", "True", "False", "None",
];

// Comments, then strings, then numbers, then keywords; Prism's greedy matching keeps a "//"
// inside a string in the string and a quote inside a comment in the comment.
function grammar(keywords: string[]): Prism.Grammar {
  const rules: Prism.Grammar = {
    comment: { pattern: /\/\/.*|\/\*[\s\S]*?\*\//, greedy: true },
    "hash-comment": { pattern: /#.*/, greedy: true },
    string: { pattern: /"(?:\\[\s\S]|[^\\"])*"|'(?:\\[\s\S]|[^\\'])*'|`(?:\\[\s\S]|[^\\`])*`/, greedy: true },
    number: /\b\d+(?:\.\d+)?\b/,
  };
  if (keywords.length > 0) rules.keyword = new RegExp(`\\b(?:${keywords.join("|")})\\b`);
  return rules;
}

const GRAMMARS: Record<string, Prism.Grammar> = {
  javascript: grammar(JAVASCRIPT_KEYWORDS),
  typescript: grammar(TYPESCRIPT_KEYWORDS),
  python: grammar(PYTHON_KEYWORDS),
  json: grammar([]),
};

export function grammarFor(language: string): Prism.Grammar {
  return GRAMMARS[language.toLowerCase()] ?? GRAMMARS.javascript;
}

const COMMENT_STYLE = "color:#6b7280;font-style:italic";
const STRING_STYLE = "color:#22c55e";
const NUMBER_STYLE = "color:#f97316";
const KEYWORD_STYLE = "color:#3b82f6;font-weight:500";

// Token types of the grammars above, by colour.
const STYLES: Record<string, string> = {
  comment: COMMENT_STYLE,
  "hash-comment": COMMENT_STYLE,
  string: STRING_STYLE,
  number: NUMBER_STYLE,
  keyword: KEYWORD_STYLE,
};

const ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export function escapeMarkup(text: string): string {
  return text.replace(/[&<>"']/g, (character) => ESCAPES[character]);
}

function tokenText(token: string | Prism.Token): string {
  if (typeof token === "string") return token;
  const content = token.content;
  if (typeof content === "string") return content;
  if (Array.isArray(content)) return content.map(tokenText).join("");
  return tokenText(content);
}

function render(token: string | Prism.Token): string {
  if (typeof token === "string") return escapeMarkup(token);
  const style = STYLES[token.type];
  // A coloured token is one run of escaped text; a token of another type may hold coloured ones.
  if (style) return `<span style="${style}">${escapeMarkup(tokenText(token))}</span>`;
  const content = token.content;
  if (typeof content === "string") return escapeMarkup(content);
  return (Array.isArray(content) ? content : [content]).map(render).join("");
}

// The code as markup: every character of `code` appears exactly once, escaped.
export function highlightCode(code: string, language: string): string {
  return Highlighter.tokenize(code, grammarFor(language)).map(render).join("");
}
