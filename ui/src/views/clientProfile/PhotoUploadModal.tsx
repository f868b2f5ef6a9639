import { useRef, useState, type ChangeEvent, type DragEvent, type FormEvent } from "react";
import { Check, Loader2, Scissors, SlidersVertical, Sparkles, Upload } from "lucide-react";
import { processAndSavePhoto } from "../../common/api";
import { Label, TextInput } from "../../common/Field";
import { ModalForm, ModalHeader } from "../../common/ModalForm";
import { useFormSubmit } from "../../common/useFormSubmit";
import { useToast } from "../../common/toast/ToastProvider";
import { GoldButton } from "../../common/GoldButton";
import { byteArray, photoArgs } from "./profile";

export interface PhotoUploadModalProps {
  clientId: string;
  visitId: string;
  onClose: () => void;
  onSuccess: (photoId: string) => void;
}

/** Time the success toast stays in view before the modal closes and the gallery reloads. */
export const CLOSE_AFTER_SUCCESS_MS = 1500;


/** Sends one style photo of a visit: a file chosen or dropped, with its three optional texts. */
export default function PhotoUploadModal({ clientId, visitId, onClose, onSuccess }: PhotoUploadModalProps) {
  const toast = useToast();
  const fileInput = useRef<HTMLInputElement>(null);
  const [dragOver, setDragOver] = useState(false);
  const [fileName, setFileName] = useState("");
  const [bytes, setBytes] = useState<number[] | null>(null);
  const [style, setStyle] = useState("");
  const [tools, setTools] = useState("");
  const [products, setProducts] = useState("");
  const upload = useFormSubmit("Erro desconhecido ao processar foto.");
  // Saved: the success toast shows until the modal closes; the form no longer reads as sending.
  const [saved, setSaved] = useState(false);

  async function takeFile(file: File) {
    setFileName(file.name);
    try {
      setBytes(byteArray(await file.arrayBuffer()));
    } catch {
      toast.error("Falha ao ler os bytes do arquivo selecionado.");
    }
  }

  function fileChosen(event: ChangeEvent<HTMLInputElement>) {
    const file = event.target.files?.[0];
    event.target.value = "";
    if (file) void takeFile(file);
  }

  function dropped(event: DragEvent) {
    event.preventDefault();
    setDragOver(false);
    const file = event.dataTransfer.files[0];
    if (file) void takeFile(file);
  }

  function submit(event: FormEvent) {
    event.preventDefault();
    if (!bytes) {
      toast.error("Por favor, selecione uma imagem.");
      return;
    }
    // The submission holds until the modal closes, so no second photo goes out meanwhile.
    void upload.submit(
      () => processAndSavePhoto(photoArgs(clientId, visitId, bytes, style, tools, products)),
      async (photoId) => {
        toast.success("Foto processada, compactada para WebP (800x800px) e salva com sucesso!");
        setSaved(true);
        await new Promise<void>((closed) =>
          window.setTimeout(() => {
            onSuccess(photoId);
            onClose();
            closed();
          }, CLOSE_AFTER_SUCCESS_MS),
        );
      },
    );
  }

  const sending = upload.busy && !saved;

  return (
    <ModalForm label="Upload Estilo WhatsApp" onSubmit={submit} className="max-w-lg p-6">
      <ModalHeader
        title={
          <>
            <Sparkles size={18} className="text-primary" /> Upload Estilo WhatsApp
          </>
        }
        titleClassName="flex items-center gap-2 text-lg font-bold text-white"
        onClose={onClose}
        closeTitle="Fechar"
      />

      <div
        role="button"
        tabIndex={0}
        data-testid="photo-drop-zone"
        onClick={() => fileInput.current?.click()}
        onKeyDown={(e) => {
          if ((e.key === "Enter" || e.key === " ") && fileInput.current) {
            e.preventDefault();
            fileInput.current.click();
          }
        }}
        onDragOver={(e) => {
          e.preventDefault();
          setDragOver(true);
        }}
        onDragLeave={() => setDragOver(false)}
        onDrop={dropped}
        className={`flex cursor-pointer flex-col items-center justify-center gap-2 rounded-2xl border-2 border-dashed px-4 py-8 text-center transition-colors ${
          dragOver ? "border-primary bg-primary/10" : "border-border hover:border-primary/50"
        }`}
      >
        {fileName === "" ? (
          <>
            <Upload size={32} className="text-primary" />
            <p className="text-sm font-semibold text-white">Arraste a foto baixada do WhatsApp aqui</p>
            <p className="text-xs text-muted">ou clique para procurar no computador</p>
            <span className="mt-2 rounded-full border border-green-500/30 bg-green-500/10 px-3 py-1 text-[10px] font-semibold text-green-400">
              Sanitização Ativa (EXIF Removido | WebP)
            </span>
          </>
        ) : (
          <>
            <Check size={32} className="text-green-400" />
            <p className="w-full truncate text-sm font-semibold text-white">{fileName}</p>
            <p className="text-xs text-muted">
              Arquivo selecionado de: <em>{fileName}</em>
            </p>
            <p className="text-xs text-primary">Clique para alterar a foto</p>
          </>
        )}
      </div>
      <input ref={fileInput} type="file" accept="image/*" className="hidden" onChange={fileChosen} data-testid="photo-file" />

      <div className="mt-5 space-y-4">
        <div>
          <Label look="withIcon" htmlFor="photo-style">
            <Scissors size={13} /> Estilo / Tipo de Corte
          </Label>
          <TextInput
            id="photo-style"
            type="text"
            value={style}
            placeholder="Ex: Degradê Médio (Mid Fade), Degradê Navalhado"
            onChange={(e) => setStyle(e.target.value)}
          />
        </div>
        <div className="grid grid-cols-2 gap-4">
          <div>
            <Label look="withIcon" htmlFor="photo-tools">
              <SlidersVertical size={13} /> Máquinas / Pentes
            </Label>
            <TextInput id="photo-tools" type="text" value={tools} placeholder="Ex: Pente 1.5, Lâmina" onChange={(e) => setTools(e.target.value)} />
          </div>
          <div>
            <Label look="withIcon" htmlFor="photo-products">
              <Sparkles size={13} /> Produtos Aplicados
            </Label>
            <TextInput
              id="photo-products"
              type="text"
              value={products}
              placeholder="Ex: Pomada Efeito Matte"
              onChange={(e) => setProducts(e.target.value)}
            />
          </div>
        </div>
      </div>

      <footer className="mt-6 flex justify-end gap-3">
        <button
          type="button"
          onClick={onClose}
          disabled={sending}
          className="rounded-xl px-4 py-2.5 text-sm font-semibold text-muted hover:bg-white/5 hover:text-white disabled:cursor-not-allowed disabled:opacity-50"
        >
          Cancelar
        </button>
        <GoldButton
          type="submit"
          disabled={upload.busy || fileName === ""}
          className="flex items-center gap-2 px-5 py-2.5"
        >
          {sending ? (
            <>
              <Loader2 size={16} className="animate-spin" /> Processando...
            </>
          ) : (
            "Salvar na Galeria"
          )}
        </GoldButton>
      </footer>
    </ModalForm>
  );
}
