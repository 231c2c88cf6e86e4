// The resident memory of a studio's own process and of its web processes, and the time the web
// processes have worked, read from /proc.
import { readFileSync } from 'node:fs';

import { processTree } from './webdriver.mjs';

// The resident bytes of the process `pid`, 0 once it has gone.
function residentBytes(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]) * 1024;
  } catch {
    return 0;
  }
}

function isWebProcess(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('WebKitWebProcess');
  } catch {
    return false;
  }
}

export const webProcessMemory = (studio) => processTree(studio.studioPid())
  .filter(isWebProcess).map(residentBytes).reduce((a, b) => a + b, 0);

// The studio's own process (the window's process, which runs the backend), without its children.
export const studioProcessMemory = (studio) => residentBytes(studio.studioPid());

// The seconds of processor time (user and system) the process `pid` has taken, 0 once it has gone.
function cpuSeconds(pid) {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    // utime and stime, the 14th and 15th fields, in clock ticks of 1/100 s.
    return (Number(fields[11]) + Number(fields[12])) / 100;
  } catch {
    return 0;
  }
}

export const webProcessCpuSeconds = (studio) => processTree(studio.studioPid())
  .filter(isWebProcess).map(cpuSeconds).reduce((a, b) => a + b, 0);
