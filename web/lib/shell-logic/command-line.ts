// A typed command line split at runs of white space, without quoting: the first word is the
// program, the rest its arguments.
export interface CommandLine {
  command: string;
  args: string[];
}

export function splitCommandLine(text: string): CommandLine {
  const words = text.trim().split(/\s+/).filter((word) => word !== "");
  return { command: words[0] ?? "", args: words.slice(1) };
}

// The command and its arguments as one line, the way the studio shows them.
export function commandLineText(command: string | undefined, args: readonly string[] | undefined): string {
  return [command ?? "", ...(args ?? [])].join(" ").trim();
}
