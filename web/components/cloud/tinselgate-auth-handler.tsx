"use client";
import { useEffect, useRef } from "react";
import { createSignInCallbackProcessor, watchSignInCallbacks, type SignInQuestion } from "@/lib/account";
import { useToast } from "@/components/ui";

export interface TinselgateAuthHandlerProps {
  // Asks the user before a sign-in the studio did not start or one that replaces the account.
  confirmSignIn?: (question: SignInQuestion) => boolean | Promise<boolean>;
}

const askInWindow = (question: SignInQuestion) => window.confirm(question.text);

// Takes the console's sign-in callbacks and shows their outcome as a toast.
export function TinselgateAuthHandler({ confirmSignIn = askInWindow }: TinselgateAuthHandlerProps) {
  const toast = useToast();
  const latest = useRef({ toast, confirmSignIn });
  latest.current = { toast, confirmSignIn };

  useEffect(() => {
    const processor = createSignInCallbackProcessor({
      notify: ({ kind, message }) => latest.current.toast.show(message, { tone: kind }),
      confirmSignIn: (question) => latest.current.confirmSignIn(question),
    });
    const stop = watchSignInCallbacks(processor);
    return () => {
      stop();
      processor.dispose();
    };
  }, []);
  return null;
}
