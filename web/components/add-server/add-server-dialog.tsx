"use client";
import { useState } from "react";
import { CreateProjectWizard } from "@/components/generate/create-project-wizard";
import { Dialog, TabPanel, Tabs } from "@/components/ui";
import type { ProjectRecord } from "@/lib/stores";
import { MarketplaceTab } from "./marketplace-tab";
import { OtherProjectTab } from "./other-project-tab";
import { RecentTab } from "./recent-tab";
import { ZandorProjectTab } from "./zandor-project-tab";

type AddServerTab = "recent" | "zandor" | "other" | "marketplace";

const TABS = [
  { id: "recent", label: "Recent" },
  { id: "zandor", label: "Zandor Project" },
  { id: "other", label: "Other Project" },
  { id: "marketplace", label: "Marketplace" },
] as const;

export interface AddServerDialogProps {
  open: boolean;
  onClose: () => void;
  // Receives the record to open; its owner closes the dialog.
  onConnect: (record: ProjectRecord) => void;
  // What became of the last record when the dialog stays open (its path was already open).
  notice?: string | null;
}

// Names the next server to open; it connects nothing itself.
export function AddServerDialog({ open, onClose, onConnect, notice = null }: AddServerDialogProps) {
  const [tab, setTab] = useState<AddServerTab>("recent");
  const [creating, setCreating] = useState(false);
  return (
    <>
      <Dialog open={open} onClose={onClose} title="Add Server" size="lg">
        {notice && (
          <p role="status" data-testid="add-server-notice" className="mb-3 rounded-md bg-amber-500/10 px-3 py-2 text-sm text-amber-700 dark:text-amber-400">
            {notice}
          </p>
        )}
        <Tabs id="add-server" label="Add Server" tabs={TABS} value={tab} onChange={setTab} className="mb-4" />
        <TabPanel tabsId="add-server" value="recent" current={tab}>
          <RecentTab onConnect={onConnect} />
        </TabPanel>
        <TabPanel tabsId="add-server" value="zandor" current={tab}>
          <ZandorProjectTab onConnect={onConnect} onCreateApp={() => setCreating(true)} />
        </TabPanel>
        <TabPanel tabsId="add-server" value="other" current={tab}>
          <OtherProjectTab onConnect={onConnect} />
        </TabPanel>
        <TabPanel tabsId="add-server" value="marketplace" current={tab}>
          <MarketplaceTab onConnect={onConnect} />
        </TabPanel>
      </Dialog>
      {/* The project the wizard makes is opened like any other. */}
      <CreateProjectWizard open={open && creating} onClose={() => setCreating(false)} onProjectCreated={onConnect} />
    </>
  );
}
