"use client";
import dynamic from "next/dynamic";
import { useState, type ComponentType } from "react";

// A dialog whose code is fetched when it first opens. Once opened it stays mounted, so it keeps
// its state between openings as one mounted from the start does.
export function onDemandDialog<P extends { open: boolean }>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  const Loaded = dynamic<P>(load, { ssr: false });
  return function OnDemandDialog(props: P) {
    const [opened, setOpened] = useState(props.open);
    if (props.open && !opened) setOpened(true);
    return opened ? <Loaded {...props} /> : null;
  };
}
