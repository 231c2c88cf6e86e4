"use client";
import { Check, Copy } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Button, ClippedText } from "@/components/ui";
import { useCopyMark } from "@/components/ui/use-copy-mark";
import { ANALYTICS_EVENTS, PAGE_NAMES, trackEvent } from "@/lib/analytics";
import { api, listLimitNotice } from "@/lib/api";
import { useListSearch } from "@/lib/list-search";
import { errorText } from "@/lib/bridge";
import { useProjectTabStore } from "@/lib/stores";
import { CenteredMessage } from "../shared/centered-message";
import { ListColumn } from "../shared/list-column";
import { isProjectItem } from "../shared/project-item";
import { useAutoLoad } from "../shared/use-auto-load";
import { useToggleSet } from "../shared/use-toggle-set";
import { ResourceContent } from "./resource-content";
import { ResourceRow } from "./resource-row";
import { contentLanguage, contentText, fillTemplate, isMarkdown, listItems, resourceSearchTexts, templateArguments, type ResourceItem } from "./resource-rules";
import { useResourceLists } from "./use-resource-lists";
import { WidgetPreview } from "./widget-preview";

// A closed row of the list (name with badge, then its kind), with the space above it.
const RESOURCE_ROW_PX = 58;

// The server's resources and the projects' widget examples: read, fill templates, preview.
export function ResourcesPage() {
  const lists = useResourceLists();
  const items = useMemo(() => listItems(lists.resources, lists.widgets), [lists.resources, lists.widgets]);
  const [search, setSearch] = useState("");
  const [selectedUri, setSelectedUri] = useState<string | null>(null);
  const [content, setContent] = useState<string | null>(null);
  const [fetching, setFetching] = useState(false);
  const [values, setValues] = useState<Record<string, string>>({});
  const [chosenExamples, setChosenExamples] = useState<Record<string, number>>({});
  const expanded = useToggleSet();
  const { copied, copy: copyContent } = useCopyMark<true>("Failed to copy to the clipboard:");

  const filtered = useListSearch(items, resourceSearchTexts, search);
  const selected = filtered.find((item) => item.uri === selectedUri);
  const widget = lists.widgets.find((w) => w.uri === selectedUri);
  const firstUri = filtered[0]?.uri;
  useEffect(() => {
    if (selectedUri === null && firstUri !== undefined) setSelectedUri(firstUri);
  }, [selectedUri, firstUri]);

  // Only the reply of the latest read is shown.
  const latestFetch = useRef(0);
  const read = useCallback(async (item: ResourceItem, uri: string) => {
    const fetch = ++latestFetch.current;
    setFetching(true);
    setContent(null);
    let text: string;
    try {
      const onProject = useProjectTabStore.getState().isAllMode && isProjectItem(item);
      text = contentText(onProject ? await api.getResourceFromProject(item.projectId!, uri) : await api.getResource(uri));
    } catch (error) {
      console.error("Failed to fetch resource content:", errorText(error));
      text = `Error loading content: ${(error as { message?: string } | null)?.message ?? String(error)}`;
    }
    if (fetch !== latestFetch.current) return;
    setContent(text);
    setFetching(false);
  }, []);

  const itemsRef = useRef(items);
  itemsRef.current = items;
  // Read again only when the choice changes, not whenever the widget list arrives anew: each
  // read of a large resource costs its whole transfer.
  const selectedIsWidget = lists.widgets.some((w) => w.uri === selectedUri);
  useEffect(() => {
    const args = selectedUri ? templateArguments(selectedUri) : [];
    setValues(Object.fromEntries(args.map((name) => [name, ""])));
    latestFetch.current += 1;
    setContent(null);
    setFetching(false);
    const item = itemsRef.current.find((i) => i.uri === selectedUri);
    if (item && args.length === 0 && !selectedIsWidget) void read(item, item.uri);
  }, [selectedUri, selectedIsWidget, read]);

  const clear = useCallback(() => {
    lists.clear();
    setSelectedUri(null);
  }, [lists]);
  useAutoLoad(PAGE_NAMES.RESOURCES, lists.refresh, clear);

  const copy = async () => {
    if (content === null || !(await copyContent(content, true))) return;
    trackEvent(ANALYTICS_EVENTS.RESOURCE_CONTENT_COPIED, { uri: selectedUri });
  };

  const chooseExample = (uri: string, index: number) => {
    setChosenExamples((held) => ({ ...held, [uri]: index }));
    trackEvent(ANALYTICS_EVENTS.RESOURCE_WIDGET_EXAMPLE_SWITCHED, { widget_uri: uri, example_index: index });
  };

  const onRowClick = (item: ResourceItem) => {
    setSelectedUri(item.uri);
    if (templateArguments(item.uri).length > 0) expanded.toggle(item.uri);
  };

  return (
    <main className="flex h-screen" data-testid="resources-page">
      <ListColumn
        title="Resources"
        count={filtered.length}
        searchLabel="Search resources..."
        search={search}
        onSearchChange={setSearch}
        loading={lists.loading}
        onRefresh={lists.refresh}
        placeholderRows={5}
        placeholders={lists.loading && lists.resources.length === 0}
        emptyText={lists.answered || lists.widgets.length > 0 ? (search ? "No matches found" : "No resources available") : null}
        failure={lists.failure && `Failed to load resources: ${lists.failure}`}
        notice={lists.cut ? listLimitNotice("resources", lists.resources.length, lists.cut) : null}
        items={filtered}
        label="Resources"
        rowHeight={RESOURCE_ROW_PX}
        rowKey={(item) => item.uri}
        renderRow={(item) => (
          <ResourceRow
            item={item}
            selected={item.uri === selectedUri}
            expanded={expanded.has(item.uri)}
            fetching={fetching}
            values={values}
            onValueChange={(name, value) => setValues((held) => ({ ...held, [name]: value }))}
            onClick={() => onRowClick(item)}
            onFetch={() => void read(item, fillTemplate(item.uri, values))}
          />
        )}
      />
      {!selected ? (
        <CenteredMessage title="No Resource Selected">Select a resource from the list to view its content or interactive preview.</CenteredMessage>
      ) : (
        <section className="flex min-w-0 flex-1 flex-col" data-testid="resource-detail">
          <header className="flex items-center justify-between gap-4 border-b border-foreground/10 p-4">
            <div className="min-w-0">
              <ClippedText as="h2" text={selected.name || selected.uri} className="text-lg font-semibold" />
              <ClippedText as="p" text={selected.uri} className="font-mono text-xs text-muted" />
            </div>
            <Button size="sm" icon={copied ? Check : Copy} onClick={() => void copy()}>{copied ? "Copied!" : "Copy"}</Button>
          </header>
          <div className="min-h-0 flex-1 overflow-auto">
            {fetching ? (
              <CenteredMessage title="Loading content..." />
            ) : content !== null ? (
              <ResourceContent text={content} language={contentLanguage(selected.mimeType)} wrap={isMarkdown(selected)} />
            ) : widget ? (
              <WidgetPreview widget={widget} chosen={chosenExamples[widget.uri] ?? 0} onChoose={(index) => chooseExample(widget.uri, index)} />
            ) : (
              <CenteredMessage title="No content or preview available" />
            )}
          </div>
        </section>
      )}
    </main>
  );
}
