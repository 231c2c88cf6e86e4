"use client";
import { useEffect, useState } from "react";
import { TinselgateProfileMenu } from "@/components/cloud/tinselgate-profile-menu";
import { SignInDialog } from "@/components/shared/on-demand-dialogs";
import { Button } from "@/components/ui";
import { fetchOrganizations } from "@/lib/account";
import { useStudioStore } from "@/lib/stores";

// The top bar's cloud account: the organisation choice and the account menu once signed in,
// else "Sign In" with the sign-in dialog.
export function AccountControls() {
  const token = useStudioStore((s) => s.tinselGateToken);
  const organizations = useStudioStore((s) => s.organizations);
  const currentOrganizationId = useStudioStore((s) => s.currentOrganizationId);
  const [signingIn, setSigningIn] = useState(false);

  useEffect(() => {
    if (token) void fetchOrganizations();
  }, [token]);

  const closeSignIn = () => setSigningIn(false);
  return (
    <>
      {token ? (
        <>
          <select
            aria-label="Organization"
            value={currentOrganizationId ?? ""}
            onChange={(event) => useStudioStore.getState().setCurrentOrganizationId(event.target.value)}
            className="h-9 rounded-md border border-foreground/15 bg-background px-2 text-sm"
          >
            <option value="" disabled>Select Organization</option>
            {organizations.map((organization) => (
              <option key={organization.id} value={organization.id}>{organization.name}</option>
            ))}
          </select>
          <div className="w-56">
            <TinselgateProfileMenu compact dropdownDirection="down" />
          </div>
        </>
      ) : (
        <Button variant="primary" onClick={() => setSigningIn(true)}>Sign In</Button>
      )}
      {/* Kept outside the branches so that it reports the sign-in and closes itself. */}
      <SignInDialog open={signingIn} onConnected={closeSignIn} onDismiss={closeSignIn} />
    </>
  );
}
