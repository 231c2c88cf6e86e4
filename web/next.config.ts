import type { NextConfig } from "next";

// The interface is a static site embedded into the program; nothing is served by a Node server.
const config: NextConfig = {
  output: "export",
  trailingSlash: true,
  images: { unoptimized: true },
  generateBuildId: async () => "marrowdesk-build",
  poweredByHeader: false,
  reactStrictMode: true,
  // The build shares the machine with the native build.
  experimental: { cpus: 3 },
};

export default config;
