// Orders "major.minor.patch" versions: one leading "v" dropped, each part read by its leading
// digits (0 when it has none), missing parts 0; only the first three parts count.
export function compareVersions(a: string, b: string): number {
  const parts = (version: string) => {
    const numbers = version.replace(/^v/, "").split(".").map((part) => {
      const digits = /^\d+/.exec(part);
      return digits ? parseInt(digits[0], 10) : 0;
    });
    while (numbers.length < 3) numbers.push(0);
    return numbers;
  };
  const left = parts(a);
  const right = parts(b);
  for (let i = 0; i < 3; i++) {
    if (left[i] !== right[i]) return left[i] > right[i] ? 1 : -1;
  }
  return 0;
}
