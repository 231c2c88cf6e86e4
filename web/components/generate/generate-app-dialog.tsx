"use client";
import { useState } from "react";
import { Dialog, TabPanel, Tabs } from "@/components/ui";
import { failureText } from "@/lib/generate";
import { importSpecFromFile, importSpecFromUrl, type ParsedSpec } from "@/lib/spec-import";
import type { ProjectRecord } from "@/lib/stores";
import { ApiToMcpTab, type SpecSource } from "./api-to-mcp-tab";
import { CreateAppTab } from "./create-app-tab";
import { CreateProjectWizard } from "./create-project-wizard";
import { GenerateWizard } from "./generate-wizard";
import { IntegrationsTab } from "./integrations-tab";

export interface GenerateAppDialogProps {
  open: boolean;
  onClose: () => void;
  onProjectCreated: (record: ProjectRecord) => void;
}

type GenerateTab = "create" | "api" | "marketplace";

const TABS = [
  { id: "create", label: "Create App" },
  { id: "api", label: "API to MCP" },
  { id: "marketplace", label: "Marketplace" },
] as const;

// "Generate MCP App": the ways to a new server. Its state lasts until it closes.
export function GenerateMcpAppDialog(props: GenerateAppDialogProps) {
  if (!props.open) return null;
  return <OpenDialog {...props} />;
}

// A chosen file wins over an address; the address is fetched by the page itself.
async function readSource(source: SpecSource): Promise<ParsedSpec> {
  if (source.file) return importSpecFromFile(await source.file.text(), source.file.name);
  return importSpecFromUrl(source.url.trim());
}

function OpenDialog({ onClose, onProjectCreated }: GenerateAppDialogProps) {
  const [tab, setTab] = useState<GenerateTab>("api");
  const [source, setSource] = useState<SpecSource>({ url: "", file: null });
  const [error, setError] = useState<string | null>(null);
  const [parsing, setParsing] = useState(false);
  const [spec, setSpec] = useState<ParsedSpec | null>(null);
  const [creating, setCreating] = useState(false);

  const read = async () => {
    const fallback = source.file ? "Failed to parse Postman collection" : "Failed to parse OpenAPI spec";
    setParsing(true);
    setError(null);
    try {
      setSpec(await readSource(source));
    } catch (failure) {
      setError(failureText(failure, fallback));
    } finally {
      setParsing(false);
    }
  };

  // A new file or address makes the last read's failure stale.
  const changeSource = (next: SpecSource) => {
    setSource(next);
    setError(null);
  };

  const created = (record: ProjectRecord) => {
    onProjectCreated(record);
    onClose();
  };

  return (
    <>
      <Dialog open onClose={onClose} title="Generate MCP App" size="lg" closeOnBackdrop={false}>
        <Tabs id="generate-app" label="Generate MCP App" tabs={TABS} value={tab} onChange={setTab} className="mb-4" />
        <TabPanel tabsId="generate-app" value="create" current={tab}>
          <CreateAppTab onCreateProject={() => setCreating(true)} />
        </TabPanel>
        <TabPanel tabsId="generate-app" value="api" current={tab}>
          <ApiToMcpTab source={source} onSourceChange={changeSource} error={error} parsing={parsing} onContinue={() => void read()} />
        </TabPanel>
        <TabPanel tabsId="generate-app" value="marketplace" current={tab}>
          <IntegrationsTab />
        </TabPanel>
      </Dialog>
      <CreateProjectWizard open={creating} onClose={() => setCreating(false)} onProjectCreated={created} />
      {spec && <GenerateWizard key={spec.id} spec={spec} onClose={() => setSpec(null)} onProjectCreated={created} />}
    </>
  );
}
