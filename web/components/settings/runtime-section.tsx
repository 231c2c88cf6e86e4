"use client";
import { useEffect, useState } from "react";
import { readStudioPort } from "./csp-mode";
import { Row, Section } from "./section";

export const platformName = (platform: string) =>
  platform.includes("Mac") ? "macOS" : platform.includes("Win") ? "Windows" : "Linux";

export function RuntimeSection() {
  const [port, setPort] = useState(3000);
  const [platform, setPlatform] = useState("Linux");
  useEffect(() => {
    setPlatform(platformName(navigator.platform));
    let live = true;
    void readStudioPort().then((p) => live && setPort(p));
    return () => {
      live = false;
    };
  }, []);
  return (
    <Section title="Runtime Configuration" subtitle="Server ports and communication protocols">
      <Row title="Studio Port" hint="Current UI server port"><code>{port}</code></Row>
      <Row title="MCP Transport" hint="Communication protocol"><code>STDIO</code></Row>
      <Row title="Platform" hint="Operating system"><span>{platform}</span></Row>
    </Section>
  );
}
