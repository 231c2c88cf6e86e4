// The placeholder of an argument field that has no description of its own.
export const placeholderFor = (name: string) => `set ${name.toLowerCase()}...`;
