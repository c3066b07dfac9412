export default function App() {
  return <div className="p-4 text-sm">Lexorin</div>;
}
