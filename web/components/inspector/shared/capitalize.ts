export const capitalize = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

// "1 check", "2 checks".
export const countOf = (count: number, noun: string) => `${count} ${noun}${count === 1 ? "" : "s"}`;
