import { Component, type ErrorInfo, type ReactNode } from "react";
import { TrendingUp, TriangleAlert } from "lucide-react";
import { GoldButton } from "../common/GoldButton";

interface ViewErrorBoundaryProps {
  /** Changes with what the main area shows; a new view gets a fresh start. */
  resetKey: string;
  onBackToDashboard: () => void;
  children: ReactNode;
}

interface ViewErrorBoundaryState {
  failed: boolean;
}

/**
 * Keeps a view that fails to render from blanking the whole window: the main area shows a panel
 * with a way back to the dashboard, and the sidebar stays usable.
 */
export default class ViewErrorBoundary extends Component<ViewErrorBoundaryProps, ViewErrorBoundaryState> {
  state: ViewErrorBoundaryState = { failed: false };

  static getDerivedStateFromError(): ViewErrorBoundaryState {
    return { failed: true };
  }

  componentDidCatch(error: Error, info: ErrorInfo) {
    console.error("Erro ao exibir a tela:", error, info.componentStack);
  }

  componentDidUpdate(previous: ViewErrorBoundaryProps) {
    if (this.state.failed && previous.resetKey !== this.props.resetKey) this.setState({ failed: false });
  }

  private backToDashboard = () => {
    this.setState({ failed: false });
    this.props.onBackToDashboard();
  };

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="flex h-full items-center justify-center p-8 animate-fade-in">
        <section role="alert" className="glass-panel w-full max-w-md rounded-2xl p-8 text-center shadow-premium">
          <div className="mx-auto mb-4 flex h-12 w-12 items-center justify-center rounded-xl bg-red-500/15 text-red-400">
            <TriangleAlert size={22} />
          </div>
          <h2 className="text-lg font-bold text-white">Não foi possível exibir esta tela</h2>
          <p className="mt-2 text-sm text-muted">
            Ocorreu um erro inesperado ao mostrar esta parte do sistema. Os dados já salvos não foram afetados.
          </p>
          <GoldButton
            type="button"
            onClick={this.backToDashboard}
            glow
            className="mt-6 inline-flex items-center gap-2 px-5 py-2.5"
          >
            <TrendingUp size={16} /> Voltar ao Painel Geral
          </GoldButton>
        </section>
      </div>
    );
  }
}
