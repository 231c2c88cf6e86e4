// Where a JSON text first goes wrong, found by one pass over it (the engines' own parse errors
// differ, and some name no position).

export interface JsonSyntaxError {
  // Characters before the fault.
  offset: number;
  line: number;
  column: number;
  expected: string;
  // The character found there; undefined at the end of the text.
  found?: string;
}

type Want = "value" | "value-or-close" | "key" | "key-or-close" | "colon" | "comma-or-close" | "end";

const EXPECTED: Record<Exclude<Want, "comma-or-close">, string> = {
  "value": "a value",
  "value-or-close": 'a value or "]"',
  "key": "a property name in double quotes",
  "key-or-close": 'a property name in double quotes or "}"',
  "colon": '":"',
  "end": "the end of the text",
};

const LITERALS = ["true", "false", "null"];
const ESCAPES = new Set(['"', "\\", "/", "b", "f", "n", "r", "t"]);
const isDigit = (c: string | undefined) => c !== undefined && c >= "0" && c <= "9";
const isHex = (c: string | undefined) => c !== undefined && /^[0-9a-fA-F]$/.test(c);

function place(text: string, offset: number, expected: string): JsonSyntaxError {
  let line = 1;
  let lineStart = 0;
  for (let i = text.indexOf("\n"); i !== -1 && i < offset; i = text.indexOf("\n", i + 1)) {
    line++;
    lineStart = i + 1;
  }
  return { offset, line, column: offset - lineStart + 1, expected, found: offset < text.length ? text[offset] : undefined };
}

// The first fault of `text` as JSON, or undefined when it is valid. Nesting is followed without
// recursion, so no depth can overflow the stack.
export function jsonSyntaxError(text: string): JsonSyntaxError | undefined {
  const open: Array<"]" | "}"> = [];
  let want: Want = "value";
  let i = 0;
  const afterValue = (): Want => (open.length > 0 ? "comma-or-close" : "end");
  const fail = (expected: string, at = i) => place(text, at, expected);

  // Moves past the string that starts at `i`; a fault when it does not end well.
  const string = (): JsonSyntaxError | undefined => {
    for (i++; i < text.length; i++) {
      const c = text[i];
      if (c === '"') {
        i++;
        return undefined;
      }
      if (c === "\\") {
        const next = text[i + 1];
        if (next === "u") {
          for (let k = 2; k < 6; k++) if (!isHex(text[i + k])) return fail("four hex digits after \\u", i + k);
          i += 5;
        } else if (next !== undefined && ESCAPES.has(next)) {
          i++;
        } else {
          return fail("an escape such as \\n or \\\" after the backslash", i + 1);
        }
      } else if (c.charCodeAt(0) < 0x20) {
        const lineBreak = c === "\n" || c === "\r";
        return fail(lineBreak ? "a closing double quote (or \\n) before the line break" : "an escape such as \\t in place of the control character", i);
      }
    }
    return fail("a closing double quote", i);
  };

  // Moves past the number that starts at `i`.
  const number = (): JsonSyntaxError | undefined => {
    if (text[i] === "-") i++;
    if (text[i] === "0") i++;
    else if (isDigit(text[i])) while (isDigit(text[i])) i++;
    else return fail("a digit");
    if (text[i] === ".") {
      i++;
      if (!isDigit(text[i])) return fail("a digit after the decimal point");
      while (isDigit(text[i])) i++;
    }
    if (text[i] === "e" || text[i] === "E") {
      i++;
      if (text[i] === "+" || text[i] === "-") i++;
      if (!isDigit(text[i])) return fail("a digit in the exponent");
      while (isDigit(text[i])) i++;
    }
    return undefined;
  };

  for (;;) {
    while (i < text.length && (text[i] === " " || text[i] === "\t" || text[i] === "\n" || text[i] === "\r")) i++;
    const closing = open.at(-1);
    if (i >= text.length) {
      if (want === "end") return undefined;
      return fail(want === "comma-or-close" ? `"," or "${closing}"` : EXPECTED[want]);
    }
    const c = text[i];
    switch (want) {
      case "value":
      case "value-or-close": {
        if (want === "value-or-close" && c === "]") {
          open.pop();
          i++;
          want = afterValue();
        } else if (c === "{" || c === "[") {
          open.push(c === "{" ? "}" : "]");
          i++;
          want = c === "{" ? "key-or-close" : "value-or-close";
        } else if (c === '"') {
          const fault = string();
          if (fault) return fault;
          want = afterValue();
        } else if (c === "-" || isDigit(c)) {
          const fault = number();
          if (fault) return fault;
          want = afterValue();
        } else {
          const literal = LITERALS.find((word) => text.startsWith(word, i));
          if (!literal) return fail(EXPECTED[want]);
          i += literal.length;
          want = afterValue();
        }
        break;
      }
      case "key":
      case "key-or-close": {
        if (want === "key-or-close" && c === "}") {
          open.pop();
          i++;
          want = afterValue();
        } else if (c === '"') {
          const fault = string();
          if (fault) return fault;
          want = "colon";
        } else {
          return fail(EXPECTED[want]);
        }
        break;
      }
      case "colon":
        if (c !== ":") return fail(EXPECTED.colon);
        i++;
        want = "value";
        break;
      case "comma-or-close":
        if (c === ",") {
          i++;
          want = closing === "]" ? "value" : "key";
        } else if (c === closing) {
          open.pop();
          i++;
          want = afterValue();
        } else {
          return fail(`"," or "${closing}"`);
        }
        break;
      case "end":
        return fail(EXPECTED.end);
    }
  }
}

// "expected "," or "]" at line 1, column 9, where the text ends".
export function describeJsonSyntaxError(error: JsonSyntaxError): string {
  const where = `at line ${error.line}, column ${error.column}`;
  const found = error.found === undefined ? "where the text ends" : `found ${JSON.stringify(error.found)}`;
  return `expected ${error.expected} ${where}, ${found}`;
}
