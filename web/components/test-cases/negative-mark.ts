// The "NEG" mark of a negative test's title: removed with the blanks around it, or appended.
export const hasNegativeMark = (title: string) => title.includes("NEG");

export const toggleNegativeMark = (title: string) =>
  hasNegativeMark(title) ? title.replace(/\s*NEG\s*/, " ").trim() : `${title} NEG`;
