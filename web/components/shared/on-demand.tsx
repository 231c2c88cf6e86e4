"use client";
import { useEffect, useState, type ComponentType } from "react";

// A dialog whose code is left out of the first script: it is fetched once its owner has mounted,
// so it is there by the first click, and renders from its first opening on. Once opened it stays
// mounted, so it keeps its state between openings as one mounted from the start does.
export function onDemandDialog<P extends { open: boolean }>(load: () => Promise<ComponentType<P>>): ComponentType<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const fetchCode = () =>
    (loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        loading = null; // a later mount tries again
        throw error;
      },
    ));
  return function OnDemandDialog(props: P) {
    const [Dialog, setDialog] = useState<ComponentType<P> | null>(() => loaded);
    const [opened, setOpened] = useState(props.open);
    if (props.open && !opened) setOpened(true);
    useEffect(() => {
      let mounted = true;
      fetchCode().then(
        (component) => {
          if (mounted) setDialog(() => component);
        },
        (error: unknown) => {
          if (mounted) console.error("Failed to load a dialog:", error);
        },
      );
      return () => {
        mounted = false;
      };
    }, []);
    return opened && Dialog ? <Dialog {...props} /> : null;
  };
}
