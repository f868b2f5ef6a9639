/** @type {import('tailwindcss').Config} */
export default {
  content: ["./index.html", "./src/**/*.{ts,tsx}"],
  theme: {
    extend: {
      colors: {
        background: "#0B0C10",
        card: "#1F2833",
        border: "#2C3539",
        primary: { DEFAULT: "#C5A880", light: "#E2D1B9", dark: "#9A7E56" },
        muted: "#A5A5A5",
      },
      fontFamily: { sans: ["Outfit", "Inter", "sans-serif"] },
      boxShadow: {
        "gold-glow": "0 0 15px rgba(197,168,128,.3)",
        premium: "0 4px 30px rgba(0,0,0,.4)",
      },
      keyframes: {
        fadeIn: {
          from: { opacity: "0", transform: "translateY(8px)" },
          to: { opacity: "1", transform: "translateY(0)" },
        },
        scaleIn: {
          from: { opacity: "0", transform: "scale(.95)" },
          to: { opacity: "1", transform: "scale(1)" },
        },
      },
      animation: {
        "fade-in": "fadeIn .3s cubic-bezier(.16,1,.3,1) forwards",
        "scale-in": "scaleIn .25s cubic-bezier(.16,1,.3,1) forwards",
      },
    },
  },
  plugins: [],
};
