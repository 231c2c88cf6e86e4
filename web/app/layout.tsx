import type { Metadata, Viewport } from "next";
import type { ReactNode } from "react";
import "@fontsource/jetbrains-mono/400.css";
import "@fontsource/jetbrains-mono/500.css";
import "./globals.css";
import { AppRoot } from "@/components/app-root";
import { contextMenuScript } from "@/lib/route-shell/context-menu-script";
import { sidebarWidthScript } from "@/lib/route-shell/sidebar-width-script";
import { firstPaintStyle, themeScript } from "@/lib/route-shell/theme-script";

export const metadata: Metadata = {
  title: "Marrowdesk - MCP Development Suite",
  description:
    "Professional AI-powered development environment for Model Context Protocol (MCP) servers. Built with QuellWork.",
  keywords: ["MCP", "Model Context Protocol", "AI Development", "QuellWork", "Marrowdesk"],
  authors: [{ name: "QuellWork Team" }],
  icons: { icon: "/favicon.ico" },
};

export const viewport: Viewport = {
  width: "device-width",
  initialScale: 1,
};

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    <html lang="en" className="antialiased" suppressHydrationWarning>
      <head>
        <style dangerouslySetInnerHTML={{ __html: firstPaintStyle }} />
        <script dangerouslySetInnerHTML={{ __html: themeScript }} />
      </head>
      <body className="min-h-screen font-sans bg-background text-foreground">
        <AppRoot>{children}</AppRoot>
        <script dangerouslySetInnerHTML={{ __html: sidebarWidthScript }} />
        <script dangerouslySetInnerHTML={{ __html: contextMenuScript }} />
      </body>
    </html>
  );
}
