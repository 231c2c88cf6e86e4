"use client";
import { ExternalLink as ExternalLinkIcon } from "lucide-react";
import { ExternalLink } from "@/components/ui";
import { serviceSettings } from "@/lib/config/services";
import { consoleHomeUrl } from "@/lib/deploy/console-pages";
import { useStudioStore, type CloudOrganization } from "@/lib/stores";

// The chosen organization, else the first when none is chosen.
export function currentOrganization(organizations: CloudOrganization[], chosenId: string | null): CloudOrganization | undefined {
  return chosenId ? organizations.find((o) => o.id === chosenId) : organizations[0];
}

// The provider's outside pages; an address the configuration leaves empty shows no link.
function supportLinks(consoleUrl: string): { label: string; href: string }[] {
  const s = serviceSettings();
  return [
    { label: "Documentation", href: s.documentationUrl },
    { label: "Tutorials", href: s.tutorialsUrl },
    { label: "Cloud Console", href: consoleUrl },
    { label: "Blog", href: s.blogUrl },
    { label: "GitHub", href: s.sourceRepositoryUrl },
    { label: "Discord", href: s.communityChatUrl },
    { label: "Twitter", href: s.twitterUrl },
    { label: "LinkedIn", href: s.linkedInUrl },
  ].filter((link) => link.href);
}

function UpgradeCard({ pricingUrl }: { pricingUrl: string }) {
  return (
    <div aria-label="Tinselgate Pro" className="mt-4 rounded-lg border border-accent/40 bg-accent/10 p-4">
      <p className="text-sm font-semibold">Tinselgate Pro</p>
      <p className="mb-2 text-xs text-muted">Upgrade for advanced features and priority support.</p>
      <ExternalLink href={pricingUrl} className="text-sm font-medium text-accent hover:underline">Upgrade Now</ExternalLink>
    </div>
  );
}

// The column beside the settings on wide windows: support links and, on the free plan, the upgrade card.
export function SupportLinks() {
  const consoleUrl = useStudioStore((s) => s.tinselGateAuthUrl) ? consoleHomeUrl() : "";
  const free = useStudioStore((s) => currentOrganization(s.organizations, s.currentOrganizationId)?.plan === "free");
  const links = supportLinks(consoleUrl);
  const { pricingUrl } = serviceSettings();
  const upgrade = free && pricingUrl !== "";
  if (links.length === 0 && !upgrade) return null;
  return (
    <aside aria-label="Support & Links" className="hidden w-64 shrink-0 xl:block">
      <h2 className="mb-2 text-sm font-semibold">Support &amp; Links</h2>
      <ul className="flex flex-col gap-1">
        {links.map((link) => (
          <li key={link.label}>
            <ExternalLink href={link.href} className="flex items-center justify-between rounded px-2 py-1 text-sm hover:bg-foreground/5">
              {link.label} <ExternalLinkIcon aria-hidden className="h-3.5 w-3.5" />
            </ExternalLink>
          </li>
        ))}
      </ul>
      {upgrade && <UpgradeCard pricingUrl={pricingUrl} />}
    </aside>
  );
}
