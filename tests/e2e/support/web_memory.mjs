// The resident memory of a studio's web processes, read from /proc.
import { readFileSync } from 'node:fs';

import { processTree } from './webdriver.mjs';

export const webProcessMemory = (studio) => processTree(studio.studioPid()).map((pid) => {
  try {
    if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebProcess')) return 0;
    return Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) * 1024;
  } catch {
    return 0;
  }
}).reduce((a, b) => a + b, 0);
