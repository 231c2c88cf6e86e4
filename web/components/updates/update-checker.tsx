"use client";
import { useEffect, useRef, useState } from "react";
import { isDesktopShell } from "@/lib/bridge";
import { checkForStudioUpdates, postponeUpdate, shouldShowUpdate, type UpdateInfo } from "@/lib/updates";
import { UpdateDialog } from "./update-dialog";
import { UpdateNotice } from "./update-notice";

export const UPDATE_CHECK_DELAY_MS = 3000;

interface UpdateCheckerProps {
  gatewayUrl: string;
  token: string | null;
  organizationId: string | null;
  check?: typeof checkForStudioUpdates;
}

// Asks the gateway once per run, 3 s after start, whether a newer studio exists; a forced update
// opens the dialog, an optional one the corner notice unless postponed.
export function UpdateChecker({ gatewayUrl, token, organizationId, check = checkForStudioUpdates }: UpdateCheckerProps) {
  const [desktop, setDesktop] = useState(false);
  const [info, setInfo] = useState<UpdateInfo | null>(null);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [noticeOpen, setNoticeOpen] = useState(false);
  const checked = useRef(false);

  useEffect(() => setDesktop(isDesktopShell()), []);

  useEffect(() => {
    if (!desktop || !token || !organizationId || checked.current) return;
    const timer = setTimeout(async () => {
      checked.current = true;
      const found = await check(gatewayUrl, token, organizationId);
      if (!found || !shouldShowUpdate(found)) return;
      setInfo(found);
      if (found.forceUpdate) setDialogOpen(true);
      else setNoticeOpen(true);
    }, UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [desktop, gatewayUrl, token, organizationId, check]);

  if (!desktop || !info) return null;
  return (
    <>
      {noticeOpen && (
        <UpdateNotice
          version={info.version}
          onLater={() => {
            postponeUpdate(info.version);
            setNoticeOpen(false);
          }}
          onUpdate={() => {
            setNoticeOpen(false);
            setDialogOpen(true);
          }}
          onClose={() => setNoticeOpen(false)}
        />
      )}
      {dialogOpen && (
        <UpdateDialog
          info={info}
          onRemindLater={() => {
            postponeUpdate(info.version);
            setDialogOpen(false);
          }}
        />
      )}
    </>
  );
}
