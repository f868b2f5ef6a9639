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
    },
  },
  plugins: [],
};
