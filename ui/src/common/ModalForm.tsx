import { useRef, type FormEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { X } from "lucide-react";
import { Form } from "./Form";
import { useDialogFocus } from "./dialogFocus";

/**
 * Puts a modal's layer straight in the document body, so its fixed backdrop covers the window.
 * Inside a view, the view's animation (a transform) or a filter would pin it to the scrolled
 * content instead, and a form opened far down a list would appear off screen.
 */
export function inWindow(layer: ReactNode) {
  return createPortal(layer, document.body);
}

type BackdropTint = "bg-black/85" | "bg-black/80" | "bg-black/75";

interface ModalFormProps {
  /** Accessible name of the dialog; leave out when `labelledBy` or nothing names it. */
  label?: string;
  labelledBy?: string;
  /** Backdrop tint class; the agenda and team forms dim a little less. */
  dim?: BackdropTint;
  /** Width, padding and layout classes of the panel, added to its card look. */
  className: string;
  /** A gold edge instead of the plain one, as the login screen's panels have. */
  goldEdge?: boolean;
  onSubmit: (event: FormEvent<HTMLFormElement>) => void;
  children: ReactNode;
}

/**
 * The dimmed, blurred backdrop over the whole window that holds one dialog panel, with the keyboard
 * kept inside the panel (see useDialogFocus). A click on the backdrop does nothing: a stray click
 * must not throw away what was typed.
 */
export function ModalLayer({ dim = "bg-black/80", children }: { dim?: BackdropTint; children: ReactNode }) {
  const layer = useRef<HTMLDivElement>(null);
  useDialogFocus(layer);
  return inWindow(
    <div ref={layer} className={`fixed inset-0 z-50 flex items-center justify-center ${dim} p-4 modal-backdrop animate-fade-in`}>
      {children}
    </div>
  );
}

/** The page's modal form: a ModalLayer holding one form panel announced as a dialog. */
export function ModalForm({ label, labelledBy, dim = "bg-black/80", className, goldEdge = false, onSubmit, children }: ModalFormProps) {
  const edge = goldEdge ? "border-primary/30" : "border-border";
  return (
    <ModalLayer dim={dim}>
      <Form
        onSubmit={onSubmit}
        role="dialog"
        aria-modal="true"
        aria-label={label}
        aria-labelledby={labelledBy}
        className={`${className} w-full rounded-2xl border ${edge} bg-card shadow-premium animate-scale-in`}
      >
        {children}
      </Form>
    </ModalLayer>
  );
}

interface ModalCloseButtonProps {
  onClose: () => void;
  /** Placement classes, e.g. to pin it to the panel's corner. */
  className?: string;
  title?: string;
}

/** The "Fechar" cross of every modal. */
export function ModalCloseButton({ onClose, className, title }: ModalCloseButtonProps) {
  const look = "rounded-lg p-1.5 text-muted transition-colors hover:bg-white/5 hover:text-white";
  return (
    <button type="button" title={title} aria-label="Fechar" onClick={onClose} className={className ? `${className} ${look}` : look}>
      <X size={18} />
    </button>
  );
}

interface ModalHeaderProps {
  title: ReactNode;
  titleId?: string;
  onClose: () => void;
  closeTitle?: string;
  className?: string;
  titleClassName?: string;
}

/** A modal's heading row: the title on the left, the close cross on the right. */
export function ModalHeader({
  title,
  titleId,
  onClose,
  closeTitle,
  className = "mb-5 flex items-center justify-between",
  titleClassName = "text-lg font-bold text-white",
}: ModalHeaderProps) {
  return (
    <header className={className}>
      <h2 id={titleId} className={titleClassName}>
        {title}
      </h2>
      <ModalCloseButton onClose={onClose} title={closeTitle} />
    </header>
  );
}

/** Stops the browser's own submit and hands over to the form's handler. */
export function submitWith(onSubmit: () => void) {
  return (event: FormEvent) => {
    event.preventDefault();
    onSubmit();
  };
}
