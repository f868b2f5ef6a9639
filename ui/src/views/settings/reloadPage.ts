// The page's own reload, which starts it again at the login screen. Its own module so that tests
// can stand in for it.
export function reloadPage(): void {
  window.location.reload();
}
