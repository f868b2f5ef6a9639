import type { FormEvent, ReactNode } from "react";
import { ModalCloseButton, ModalForm } from "../../common/ModalForm";

interface ModalFrameProps {
  title: ReactNode;
  subtitle?: string;
  /** Tailwind max-width class of the panel. */
  width: string;
  onClose: () => void;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  children: ReactNode;
}

/** The cash view's forms: the close cross in the panel's corner and a title with an optional subtitle. */
export default function ModalFrame({ title, subtitle, width, onClose, onSubmit, children }: ModalFrameProps) {
  return (
    <ModalForm onSubmit={onSubmit} className={`relative ${width} p-6`}>
      <ModalCloseButton onClose={onClose} className="absolute right-4 top-4" />
      <h2 className="pr-8 text-lg font-bold text-white">{title}</h2>
      {subtitle && <p className="mt-1 text-xs text-muted">{subtitle}</p>}
      <div className="mt-5 space-y-4">{children}</div>
    </ModalForm>
  );
}
